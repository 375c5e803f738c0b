/*
 * Checks how a client that names a revision is answered with the changes since it, and when it
 * gets the whole document instead. Small documents made by `doc` go in, the answers are parsed by
 * `read`, and the `rev` of one answer is handed back in a later call. The calls in a test
 * therefore depend on their order, since the store remembers what it answered before. Later tests
 * cover the entries of an action, the limit on kept revisions, and polls answered from a published
 * document with an age limit.
 */
#include "remote/LiveStateRevisions.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tvx;

namespace {

// The values are JSON text already, so a string would need its own quotes. Tests vary the score
// and the rundown; "live" stays the same, so it must not turn up among the changes.
JsonEntries::Texts doc(const QByteArray &score, const QByteArray &rundown = R"(["Pessoa 1","Pessoa 2"])")
{
    return {{"home_score", score}, {"live", "false"}, {"rundown", rundown}};
}

QJsonObject read(const QByteArray &json)
{
    // A parse error fails the test but does not end it; the caller then goes on with an empty
    // object.
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json, &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.constData();
    return o;
}

} // namespace

// A client naming the revision it holds reads only what changed since; one
// naming none, or one not kept, reads the whole document.
TEST(LiveStateRevisions, AnswersTheChangesSinceAKnownRevisionAndTheWholeOtherwise)
{
    LiveStateRevisions revisions;
    const QJsonObject first = read(revisions.answer(doc("0"), {}));
    // The three entries of `doc` and "rev".
    EXPECT_EQ(first.size(), 4);
    const QByteArray rev = first["rev"].toString().toLatin1();
    ASSERT_FALSE(rev.isEmpty());

    const QJsonObject same = read(revisions.answer(doc("0"), rev));
    EXPECT_EQ(same, (QJsonObject{{"rev", QString::fromLatin1(rev)}, {"since", QString::fromLatin1(rev)}}))
        << "an unchanged document keeps its revision and sends nothing";

    const QByteArray changed = revisions.answer(doc("1"), rev);
    const QJsonObject delta = read(changed);
    EXPECT_EQ(delta.keys(), (QStringList{"home_score", "rev", "since"}));
    EXPECT_EQ(delta["home_score"].toInt(), 1);
    EXPECT_NE(delta["rev"], first["rev"]);
    EXPECT_TRUE(changed.indexOf("home_score") < changed.indexOf("\"rev\"")) << "keys stay sorted";

    // The last case sends the whole for a known revision: changes are listed as keys with their
    // new values, and from such a list a client could not tell that "rundown" is gone.
    const struct {
        const char *name;
        JsonEntries::Texts entries;
        QByteArray since;
    } whole[] = {
        {"no revision", doc("2"), {}},
        {"an unknown one", doc("2"), "x.1"},
        {"an entry gone", {{"home_score", "2"}, {"live", "false"}}, rev},
    };
    for (const auto &c : whole) {
        SCOPED_TRACE(c.name);
        const QJsonObject o = read(revisions.answer(c.entries, c.since));
        EXPECT_FALSE(o.contains("since"));
        // Every entry plus "rev": 4 for `doc`, 3 for the document without a rundown.
        EXPECT_EQ(o.size(), qsizetype(c.entries.size()) + 1);
    }
}

TEST(LiveStateRevisions, ExtraEntriesAreAnsweredButNotRemembered)
{
    LiveStateRevisions revisions;
    const QByteArray rev = read(revisions.answer(doc("0"), {})).value("rev").toString().toLatin1();
    const QJsonObject action = read(revisions.answer(doc("0"), rev, {{"ok", "true"}, {"live", "true"}}));
    EXPECT_EQ(action["ok"], true);
    EXPECT_EQ(action["live"], true) << "an extra replaces the entry of its key";
    // The revision is the one the client already held, so extra entries do not count as a change
    // of the document.
    EXPECT_EQ(action["rev"].toString().toLatin1(), rev);
    EXPECT_FALSE(read(revisions.answer(doc("0"), rev)).contains("ok"));
}

// A client far behind, past the revisions kept, reads the whole document.
TEST(LiveStateRevisions, OnlyTheLastRevisionsAreKept)
{
    LiveStateRevisions revisions;
    const QByteArray oldest = read(revisions.answer(doc("0"), {})).value("rev").toString().toLatin1();
    QByteArray last;
    // The first answer made one revision and scores 1 to kept - 1 make the rest, so the store is
    // exactly full and `oldest` is still in it.
    for (size_t i = 1; i < LiveStateRevisions::kept; ++i)
        last = read(revisions.answer(doc(QByteArray::number(qulonglong(i))), {})).value("rev").toString().toLatin1();
    EXPECT_TRUE(read(revisions.answer(doc("0"), oldest)).contains("since")) << "still kept";
    // A further, different document has come in since the store was full, so the oldest revision
    // had to go and its holder reads everything.
    EXPECT_FALSE(read(revisions.answer(doc("97", "[]"), oldest)).contains("since")) << "dropped";
    // `last` is the newest revision from the loop, well inside what is kept.
    EXPECT_TRUE(read(revisions.answer(doc("98", "[]"), last)).contains("since"));
}

// A poll answered on another thread reads the document last published, with
// the same revisions and changes as one answered on the writer's thread;
// none before the first, or once it is too old.
TEST(LiveStateRevisions, PollsAreAnsweredFromTheDocumentLastPublished)
{
    using namespace std::chrono_literals;
    LiveStateRevisions revisions;
    // Before anything is published there is no answer at all, which is not the same as an empty
    // document.
    EXPECT_FALSE(revisions.answerPublished({}, 1h));
    const QByteArray rev = read(revisions.answer(doc("0"), {}))["rev"].toString().toLatin1();
    revisions.publish(doc("1"));
    const QJsonObject whole = read(*revisions.answerPublished({}, 1h));
    EXPECT_EQ(whole["home_score"].toInt(), 1);
    EXPECT_EQ(whole.size(), 4);
    const QJsonObject changed = read(*revisions.answerPublished(rev, 1h));
    // Both clients get the same "rev", the one without a revision and the one behind, because both
    // read the same published document.
    EXPECT_EQ(changed, (QJsonObject{{"home_score", 1}, {"rev", whole["rev"]}, {"since", QString::fromLatin1(rev)}}));
    // An action answered with the newest document publishes it.
    const QJsonObject acted = read(revisions.answer(doc("2"), {}, {{"ok", "true"}}));
    EXPECT_EQ(read(*revisions.answerPublished({}, 1h))["rev"], acted["rev"]);
    EXPECT_FALSE(read(*revisions.answerPublished({}, 1h)).contains("ok")) << "an action's own entries stay its own";
    // No document can be younger than a negative age, so this one counts as too old without the
    // test having to wait.
    EXPECT_FALSE(revisions.answerPublished({}, -1ms));
}
