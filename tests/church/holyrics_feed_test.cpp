// The Holyrics lyrics feed: reading presentations, the poll against a
// stand-in server on loopback, and the API token kept as a secret.

#include "HolyricsStandIn.h"
#include "church_support.h"

#include "church/HolyricsFeed.h"
#include "core/SafeFile.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

#include <mutex>

using namespace tvx;
using namespace tvx::test;

namespace {

// Text that does not parse gives an empty object, which then reads like a reply with no members.
QJsonObject object(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }


} // namespace

TEST(HolyricsSlides, TheSlideNumberIsCheckedBeforeItChoosesASlide)
{
    // A bare member without braces, joined to each row's own members further down.
    const char *slides = R"("slides":[{"number":1,"text":"um"},{"number":2,"text":"dois"},{"number":3,"text":"três"}])";
    // slide_number is matched with the slides' own numbers and loses its fraction, so 2.9 picks
    // slide 2; slide_index counts from 0. Numbers beyond 64 bits must be refused before
    // conversion, and 9223372036854775807 also rounds up to 2^63 as a double. A number given as a
    // string is passed over, which lets slide_index decide, and BLACK_SCREEN blanks even a valid
    // slide.
    const struct {
        const char *members;
        const char *text;
    } cases[] = {
        {R"("slide_number":2)", "dois"},
        {R"("slide_number":2.9)", "dois"},
        {R"("slide_index":0)", "um"},
        {R"("slide_number":0)", ""},
        {R"("slide_number":-1)", ""},
        {R"("slide_number":1e300)", ""},
        {R"("slide_number":-1e300)", ""},
        {R"("slide_number":9223372036854775808)", ""},
        {R"("slide_number":9223372036854775807)", ""},
        {R"("slide_index":1e300)", ""},
        {R"("slide_number":"2")", ""},
        {R"("slide_number":"2","slide_index":1)", "dois"},
        {R"("slide_number":2,"slide_type":"BLACK_SCREEN")", ""},
    };
    for (const auto &k : cases) {
        const QByteArray json = QByteArray("{") + k.members + "," + slides + "}";
        EXPECT_EQ(holyrics::currentSlideText(object(json.constData())), QString::fromUtf8(k.text)) << k.members;
    }
    // Without matching numbers the position counts from 1.
    EXPECT_EQ(holyrics::currentSlideText(object(R"({"slide_number":2,"slides":[{"text":"a"},{"text":"b"}]})")), "b");
    // A position past the end gives no text; it does not fall back to the last slide.
    EXPECT_EQ(holyrics::currentSlideText(object(R"({"slide_number":3,"slides":[{"text":"a"},{"text":"b"}]})")), "");
    EXPECT_EQ(holyrics::currentSlideText(object(R"({"slide":{"content":"c"}})")), "c");
    // An empty string counts as an answer and ends the search, whereas the number in the next case
    // is no text, so slide_text is tried.
    EXPECT_EQ(holyrics::currentSlideText(object(R"({"text":"","slide_text":"s"})")), "");
    EXPECT_EQ(holyrics::currentSlideText(object(R"({"text":5,"slide_text":"s"})")), "s");
}

TEST(HolyricsSlides, CleaningTheText)
{
    // Line breaks and entities are translated, other tags vanish with their content kept, and the
    // ends are trimmed.
    EXPECT_EQ(holyrics::cleanText("  Santo&nbsp;Deus<br/>digno <b>és</b> &lt;3 &amp; &quot;x&quot; &#39;y&#39;\n"),
              "Santo Deus\ndigno és <3 & \"x\" 'y'");
    // Letter case does not matter for a break, but the form with a space and no slash is removed
    // like other tags and joins c and d.
    EXPECT_EQ(holyrics::cleanText("a<BR>b<Br />c<br >d"), "a\nb\ncd");
    // Inside a slide an empty "text" is passed over for the next member, unlike the empty text of
    // the whole reply above.
    EXPECT_EQ(holyrics::slideText(object(R"({"text":"","content":"c","plain_text":"p"})")), "c");
}

TEST(HolyricsSlides, FamiliesAndShowSwitches)
{
    HolyricsSettings h;
    Bible::Passage passage;
    passage.reference = "João 3:16";
    passage.verses = {{16, "Porque Deus amou o mundo"}};
    // The lookup knows a single spelling, "Jo 3:16", so every other reference takes the path of a
    // passage not found.
    const holyrics::PassageLookup lookup = [&](const QString &r) {
        return r == "Jo 3:16" ? std::optional(passage) : std::nullopt;
    };
    const auto read = [&](const char *json, const HolyricsSettings &s) {
        return holyrics::interpret(object(json), s, true, lookup);
    };
    HolyricsPresentation p = read(R"({"type":"Música","name":"Hino","slide_number":1,"slides":[{"number":1,"text":"Letra"}]})", h);
    // The type is reduced to a family name, so "Música" and "song" are handled alike.
    EXPECT_EQ(p.type, "song");
    EXPECT_EQ(p.now, (LyricsNow{"Letra", "Hino", false, false}));
    p = read(R"({"type":"Text","title":"Aviso","text":"Oi"})", h);
    EXPECT_EQ(p.type, "text");
    // The title of a plain text is not passed on; only the song above shows one.
    EXPECT_EQ(p.now, (LyricsNow{"Oi", "", false, false}));
    // Only the switches differ from h, so the same replies can be read with each family allowed
    // and then refused.
    HolyricsSettings quiet = h;
    quiet.showTexts = false;
    quiet.showSongs = false;
    EXPECT_EQ(read(R"({"type":"Text","text":"Oi"})", quiet).text, "");
    EXPECT_EQ(read(R"({"type":"song","text":"Oi"})", quiet).text, "");
    // A video carries no lyrics, even when its reply has a text member.
    EXPECT_EQ(read(R"({"type":"video","name":"clip.mp4","text":"Oi"})", h).now, LyricsNow{});
    p = read(R"({"type":"bible","name":"Jo 3:16","text":"texto do Holyrics"})", h);
    // The passage found replaces the text in the reply, and the title takes the passage's own
    // spelling of the reference, not the one sent.
    EXPECT_EQ(p.now, (LyricsNow{passage.joined(true), "João 3:16", false, true}));
    p = read(R"({"type":"verse","name":"Sl 1:1","text":"texto do Holyrics"})", h);
    // Without a passage the reference itself becomes the text, and the text in the reply is still
    // not used.
    EXPECT_EQ(p.now, (LyricsNow{"Sl 1:1", "", true, false}));
    quiet.showVerseReference = false;
    EXPECT_EQ(read(R"({"type":"verse","name":"Sl 1:1"})", quiet).text, "");
    // No presentation at all gives an empty type, which the status test relies on for the reply
    // without data.
    EXPECT_EQ(holyrics::interpret(std::nullopt, h, true, lookup).type, "");
}

namespace {

// Joins the controller fixture to a server on loopback. The timers move only with advance(), but
// replies travel over a real socket, so a test first advances past the pause and then processes
// events until the effect shows.
class Holyrics : public ChurchFixture {
protected:
    void SetUp() override
    {
        // This has to go before the base class builds the controller, which reads the key file
        // when it starts; a token left by an earlier test would otherwise be loaded.
        QFile::remove(safefile::appDataFolder() + "/chaves-transmissao.json");
        ChurchFixture::SetUp();
    }

    // Changes the settings without starting the poll. The default interval of 0.4 s is what the
    // tests step over with advance(0.4).
    void connectTo(quint16 port, const QString &token = "segredo-123", double interval = 0.4)
    {
        ChurchSettings s = c->church().settings();
        s.holyrics.host = "127.0.0.1";
        s.holyrics.port = port;
        s.holyrics.token = token;
        s.holyrics.interval = interval;
        c->church().setSettings(s);
    }
    QString address() const { return "127.0.0.1:" + QString::number(server.port()); }

    HolyricsStandIn server;
};

const char *songReply(const char *text)
{
    // The pointer returned is valid only until the next call refills this buffer, so a reply must
    // be copied before another is made. The text goes in unescaped and must not hold quotes or
    // backslashes.
    static QByteArray keep;
    keep = QByteArray(R"({"status":"ok","data":{"type":"song","name":"Hino","slide_number":1,"slides":[{"number":1,"text":")") +
           text + R"("}]}})";
    return keep.constData();
}

} // namespace

TEST_F(Holyrics, TheRequestAsSentAndEveryStatus)
{
    // The blanks must be trimmed and the & escaped, as the request line checked below shows.
    connectTo(server.port(), "  abc&1 ");
    c->church().setLyricsOn(true);
    // One reply for each poll, in order. The first is checked by itself, and the rest line up with
    // the rows further down.
    server.script = {
        {200, songReply("Primeira estrofe")},
        {200, R"({"status":"ok"})"},
        {401, R"({"status":"error"})"},
        {403, R"({"status":"error","error":"Token inválido"})"},
        {500, "<html>pane</html>"},
        {200, R"({"status":"fail","error":{"code":7}})"},
        {200, {}, Canned::endless},
        {200, {}, Canned::silent},
    };
    c->churchController().startHolyrics();
    // The first poll starts at once, but no reply can be handled before events are processed, so
    // the status in between can be seen.
    EXPECT_EQ(c->church().holyricsStatus(), "Conectando…");
    EXPECT_TRUE(c->church().settings().holyrics.enabled) << "starting remembers the wish";
    ASSERT_TRUE(processEventsUntil([&] { return c->church().holyricsOK(); }));

    const QByteArray request = server.requests.at(0);
    EXPECT_TRUE(request.startsWith("POST /api/GetCurrentPresentation?token=abc%261 HTTP/1.1\r\n")) << request.constData();
    EXPECT_TRUE(request.contains("\r\nContent-Type: application/json\r\n"));
    // The body {"include_slides":true} is 23 bytes long.
    EXPECT_TRUE(request.contains("\r\nContent-Length: 23\r\n"));
    EXPECT_TRUE(request.endsWith("\r\n\r\n{\"include_slides\":true}"));
    EXPECT_EQ(c->church().holyricsStatus(), "Conectado ao Holyrics (127.0.0.1:" + QString::number(server.port()) + ")");
    EXPECT_EQ(c->church().holyricsType(), "song");
    EXPECT_EQ(church().lyricsText, "Primeira estrofe");
    EXPECT_EQ(church().lyricsTitle, "Hino");
    EXPECT_DOUBLE_EQ(church().lyrics.to, 1);

    // The reason shown depends on the reply: a 401 without one means a missing permission, an
    // error string is quoted, an error object is shown as compact JSON, and a body that is not
    // JSON leaves only the HTTP code.
    const struct {
        bool ok;
        QString status;
    } rows[] = {
        {true, "Conectado (" + address() + ") — o Holyrics não está apresentando nada agora"},
        {false, "Holyrics recusou: token sem permissão"},
        {false, "Holyrics recusou: Token inválido"},
        {false, "Holyrics recusou: HTTP 500"},
        {false, R"(Holyrics recusou: {"code":7})"},
        {false, "Resposta do Holyrics grande demais (mais de 4 MB): ignorada"},
        {false, "Sem resposta de " + address() + ". Confira IP, porta e se o API Server está ativo."},
    };
    for (const auto &row : rows) {
        // Waiting for a change works because no two polls in a row end with the same status; two
        // equal rows next to each other would wait in vain.
        const QString before = c->church().holyricsStatus();
        advance(0.4);
        ASSERT_TRUE(processEventsUntil([&] { return c->church().holyricsStatus() != before; })) << row.status.toStdString();
        EXPECT_EQ(c->church().holyricsStatus(), row.status);
        EXPECT_EQ(c->church().holyricsOK(), row.ok) << row.status.toStdString();
        if (row.status.endsWith("HTTP 500"))
            EXPECT_EQ(c->church().holyricsRaw(), "<html>pane</html>") << "a reply that is not JSON still shows";
        if (row.status.startsWith("Conectado (")) {
            EXPECT_EQ(c->church().holyricsType(), "");
            EXPECT_DOUBLE_EQ(church().lyrics.to, 0) << "nothing presented: the layer fades out";
            // Something on the layer again, for the failures that follow.
            server.script.push_front({200, songReply("Segunda estrofe")});
            // This extra cycle takes the song put at the front of the script, so the 401 is still
            // next in line for the following row.
            advance(0.4);
            ASSERT_TRUE(processEventsUntil([&] { return church().lyricsText == "Segunda estrofe"; }));
        }
    }
    EXPECT_EQ(church().lyricsText, "Segunda estrofe") << "failures leave the lyrics on air";
    EXPECT_DOUBLE_EQ(church().lyrics.to, 1);
    // The timeout that came last brought no reply and left the earlier one in place.
    EXPECT_EQ(c->church().holyricsRaw().size(), 4000) << "the cut reply's head, capped";

    c->churchController().stopHolyrics();
    EXPECT_EQ(c->church().holyricsStatus(), "Desconectado");
    EXPECT_FALSE(c->church().holyricsRunning());
    // Stopping also clears the remembered wish, so the next start of the program would not begin
    // polling.
    EXPECT_FALSE(c->church().settings().holyrics.enabled);
    EXPECT_EQ(church().lyricsText, "Segunda estrofe");
    EXPECT_DOUBLE_EQ(church().lyrics.to, 1) << "stopping keeps the lyrics";
    const qsizetype sent = server.requests.size();
    // More than two intervals pass, and then the loop runs for a moment so that a request sent by
    // mistake could reach the server.
    advance(1);
    QTest::qWait(20);
    EXPECT_EQ(server.requests.size(), sent) << "no poll after the stop";
}

TEST_F(Holyrics, AddressAndTokenProblemsSendNothing)
{
    // Blanks alone count as no token, and the cycle ends before anything is sent.
    connectTo(server.port(), " \t ");
    c->churchController().startHolyrics();
    EXPECT_EQ(c->church().holyricsStatus(), "Informe o token da API do Holyrics");
    ChurchSettings s = c->church().settings();
    s.holyrics.token = "t";
    s.holyrics.host = "   ";
    c->church().setSettings(s);
    // A refused cycle still schedules the next one, so corrected settings are picked up without
    // another start.
    advance(0.4);
    EXPECT_EQ(c->church().holyricsStatus(), "Endereço (IP) inválido");
    s.holyrics.host = "127.0.0.1";
    // A port above 65535 yields no address at all, hence the same message as for a bad host.
    s.holyrics.port = 70000;
    c->church().setSettings(s);
    advance(0.4);
    EXPECT_EQ(c->church().holyricsStatus(), "Endereço (IP) inválido");
    EXPECT_TRUE(server.requests.isEmpty());

    // A port where nobody listens.
    connectTo(freeLoopbackPort(), "t");
    // The address is valid this time, so a connection is tried and its failure is reported like a
    // server that does not answer.
    advance(0.4);
    ASSERT_TRUE(processEventsUntil([&] { return c->church().holyricsStatus().startsWith("Sem resposta de 127.0.0.1:"); }));
    EXPECT_FALSE(c->church().holyricsOK());
}

TEST_F(Holyrics, ThePauseRunsFromTheEndOfEachCycle)
{
    // Pairs of the interval set and the pause expected: 0.1 is raised to 0.2, 30 is cut to 5, and
    // 1 is taken as it is.
    for (const auto &[interval, pause] : {std::pair{0.1, 0.2}, {30.0, 5.0}, {1.0, 1.0}}) {
        connectTo(server.port(), "t", interval);
        c->churchController().startHolyrics();
        // Counted before events run, so the request just started has not reached the server and
        // must show up as n + 1.
        const qsizetype n = server.requests.size();
        // The prefix sets a finished cycle apart from "Conectando…", so the pause is measured from
        // the reply and not from the request.
        ASSERT_TRUE(processEventsUntil([&] { return c->church().holyricsStatus().startsWith("Conectado"); }));
        EXPECT_EQ(server.requests.size(), n + 1);
        // Stops 0.01 s short of the pause; the 0.02 s further down then carry the timer past it.
        advance(pause - 0.01);
        QTest::qWait(10);
        EXPECT_EQ(server.requests.size(), n + 1) << interval;
        advance(0.02);
        EXPECT_TRUE(processEventsUntil([&] { return server.requests.size() == n + 2; })) << interval;
        c->churchController().stopHolyrics();
    }
}

TEST_F(Holyrics, TheSameSlideAgainLeavesTheLayerAloneAndManualTextStays)
{
    connectTo(server.port());
    c->church().setLyricsOn(true);
    server.script = {{200, songReply("Aleluia")}};
    // The same song with one more member: the raw reply changes while the presentation does not,
    // which shows when the second reply has been handled.
    server.fallback = {200, QByteArray(songReply("Aleluia")).replace("\"status\"", "\"outro\":1,\"status\"")};
    c->churchController().startHolyrics();
    ASSERT_TRUE(processEventsUntil([&] { return church().lyricsText == "Aleluia"; }));
    const double changed = church().lyricsChanged;
    // Moves the clock so that the manual text gets a later change time than the song, yet stays
    // short of the next poll.
    advance(0.1);
    c->churchController().sendManualLyrics("  digitado \n");
    EXPECT_EQ(church().lyricsText, "digitado");
    const qsizetype n = server.requests.size();
    advance(0.4);
    // Only once this reply has been read does the unchanged text below mean anything.
    ASSERT_TRUE(processEventsUntil([&] { return c->church().holyricsRaw().contains("outro"); }));
    EXPECT_EQ(server.requests.size(), n + 1);
    EXPECT_EQ(church().lyricsText, "digitado") << "the same presentation again changes nothing";
    EXPECT_GT(church().lyricsChanged, changed);

    c->churchController().sendManualLyrics("   ");
    EXPECT_TRUE(c->church().lyricsOn());
    // The words stay in place while the layer fades, so they do not vanish before the fade ends.
    EXPECT_DOUBLE_EQ(church().lyrics.to, 0) << "an empty text fades the layer out";
    EXPECT_EQ(church().lyricsText, "digitado");
}

TEST_F(Holyrics, ALateReplyAfterStopIsDropped)
{
    connectTo(server.port());
    c->church().setLyricsOn(true);
    // The server holds this reply back until sendLate().
    server.script = {{200, songReply("Tarde demais"), Canned::late}};
    c->churchController().startHolyrics();
    // The stop must come while a request is under way; stopped earlier, there would be no late
    // reply to drop.
    ASSERT_TRUE(processEventsUntil([&] { return server.requests.size() == 1; }));
    c->churchController().stopHolyrics();
    EXPECT_EQ(c->church().holyricsStatus(), "Desconectado");
    server.sendLate();
    ASSERT_TRUE(processEventsUntil([&] { return server.lateSent; }));
    // What got through would show within a few turns of the event loop.
    EXPECT_FALSE(processEventsUntil(
        [&] { return c->church().holyricsStatus() != "Desconectado" || church().lyricsText == "Tarde demais"; }, 500));
}

namespace {

// Qt may call a message handler from whichever thread logs, so the list is filled under a lock.
std::mutex logLock;
QStringList logged;
// Messages are only collected while this handler is installed; nothing is printed.
void keepLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    std::lock_guard guard(logLock);
    logged << message;
}

// Looks for the secret as raw bytes in every file below the folder, hidden ones included. It
// returns bare file names, and files that cannot be opened are passed over.
QStringList filesHolding(const QString &folder, const QByteArray &secret)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(secret))
            found << it.fileInfo().fileName();
    }
    return found;
}

} // namespace

TEST_F(Holyrics, TheTokenLivesInTheKeyFileAlone)
{
    // A state file in the old form, with the token among the settings, from which the controller
    // has to move it to the key file.
    const QString stateFile = freshFolder("estado-antigo") + "/estado.json";
    writeFile(stateFile, R"({"church":{"holyrics":{"host":"127.0.0.1","port":)" +
                             QByteArray::number(server.port()) + R"(,"token":"antigo-777","enabled":true}}})");
    // Removed once more because the controller built in SetUp has run since; the token must come
    // from the state file alone.
    QFile::remove(safefile::appDataFolder() + "/chaves-transmissao.json");
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepLog);

    // The first controller has to be gone before the second one takes over the same clock,
    // scheduler and key file. The log is already being collected, so its shutdown is covered as
    // well.
    c.reset();
    AppController::Services services;
    services.scheduler = &scheduler;
    services.clock = &clock;
    services.stateFile = stateFile;
    services.confirm = [](const QString &, const QString &) { return true; };
    c = std::make_unique<AppController>(services);
    EXPECT_EQ(c->church().settings().holyrics.token, "antigo-777");
    EXPECT_TRUE(c->church().holyricsRunning()) << "enabled: polling starts with the program";
    const QString keys = safefile::appDataFolder() + "/chaves-transmissao.json";
    // Any of these bits set would let other accounts on the machine reach the token.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(QFile::permissions(keys) & others) << "the key file is private";
    ASSERT_TRUE(processEventsUntil([&] { return filesHolding(QFileInfo(stateFile).path(), "antigo-777").isEmpty(); }))
        << "the old state file is written again without it";

    // A new token, a refused reply and a save: still only in the key file.
    ASSERT_TRUE(processEventsUntil([&] { return c->church().holyricsStatus().startsWith("Conectado"); }));
    server.script = {{401, R"({"status":"error"})"}};
    c->churchController().setHolyricsToken("novo-888");
    advance(0.4);
    ASSERT_TRUE(processEventsUntil([&] { return c->church().holyricsStatus().startsWith("Holyrics recusou"); }));
    // Forces the save now, so that the folders searched next hold what the settings write with the
    // new token.
    EXPECT_TRUE(c->flushSave());
    for (const QString &folder : QStringList{safefile::appDataFolder(), QFileInfo(stateFile).path(),
                                  safefile::appStateFolder()}) {
        const QStringList holding = filesHolding(folder, "novo-888");
        // A folder may hold the token nowhere or in the key file alone; a second copy, even under
        // the same name, would make the list longer and fail.
        EXPECT_TRUE(holding.isEmpty() || holding == QStringList{"chaves-transmissao.json"}) << holding.join(',').toStdString();
        EXPECT_TRUE(filesHolding(folder, "antigo-777").isEmpty());
    }
    // The handler stays in place until the controller is gone, so messages written on the way out
    // are searched too.
    c.reset();
    qInstallMessageHandler(previous);
    for (const QString &line : logged)
        EXPECT_FALSE(line.contains("novo-888") || line.contains("antigo-777")) << line.toStdString();

    // The next start reads it back from the key file.
    c = std::make_unique<AppController>(services);
    EXPECT_EQ(c->church().settings().holyrics.token, "novo-888");
}

TEST_F(Holyrics, AVideoTakesItsSourceToProgrammeAndASongBringsTheOldOneBack)
{
    StreamSettings st = c->stream().settings();
    st.sources.clear();
    for (const char *name : {"Câmera", "Holyrics"}) {
        VideoSource v;
        v.name = name;
        st.sources.push_back(v);
    }
    // The camera starts on programme, so it is the source to return to after the videos.
    st.programID = st.sources[0].id;
    st.holyricsVideoSourceID = st.sources[1].id;
    st.fadeSeconds = 0;
    c->stream().setSettings(st);
    connectTo(server.port());
    const QByteArray video = R"({"status":"ok","data":{"type":"video","name":"clipe.mp4"}})";
    // Two videos come in a row before the song. The second arrives when programme already shows
    // the Holyrics source, and must not make that the source to go back to.
    server.script = {{200, video}, {200, QByteArray(video).replace("clipe", "outro")}, {200, songReply("Hino")}};
    c->churchController().startHolyrics();
    ASSERT_TRUE(processEventsUntil([&] { return c->church().holyricsType() == "video"; }));
    EXPECT_EQ(c->stream().settings().programID, st.sources[1].id);
    advance(0.4);
    // Both replies are of type video, so the title is what tells that the second one has been
    // handled.
    ASSERT_TRUE(processEventsUntil([&] { return c->church().holyricsTitle() == "outro.mp4"; }));
    EXPECT_EQ(c->stream().settings().programID, st.sources[1].id);
    advance(0.4);
    ASSERT_TRUE(processEventsUntil([&] { return c->church().holyricsType() == "song"; }));
    EXPECT_EQ(c->stream().settings().programID, st.sources[0].id) << "back to the camera";
}
