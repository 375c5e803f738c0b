// A paste into the church page's multi-line fields from a clipboard another
// X program holds: xclip, a Tk window, an owner that went away, texts of
// every size and kind. Needs the X clipboard: run on a virtual X display
// (the offscreen run skips).

#include "church/views/AnnouncementsTab.h"
#include "church/views/LyricsTab.h"
#include "church/church_support.h"
#include "core/TextRoom.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include <functional>

using namespace tvx;
using namespace tvx::test;

namespace {

QString lines(int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("Linha %1: Grande é o Senhor e mui digno de louvor").arg(i);
    return out.join(u'\n');
}

// Another X client holding the clipboard, stopped when it goes.
class Owner {
public:
    ~Owner() { stop(); }

    // xclip serving `text` as the type `type` until another owner comes.
    void xclip(const QByteArray &text, const QString &type)
    {
        start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", type, "-quiet"}, text);
        // It owns the clipboard once it answers for its own type.
        while (owner_.state() == QProcess::Running && read(type).isEmpty())
            owner_.waitForReadyRead(100);
    }

    // A Tk window holding `text`; it says so on its standard output.
    void tk(const QString &text)
    {
        const QString script = QStringLiteral(
            "wm withdraw .\nfconfigure stdin -encoding utf-8\nset t [read stdin]\n"
            "clipboard clear\nclipboard append -- $t\nupdate\nputs pronto\nflush stdout\n");
        scriptFile_ = freshFolder("tk") + "/dono.tcl";
        writeFile(scriptFile_, script.toUtf8());
        start(QStringLiteral("wish"), {scriptFile_}, text.toUtf8());
        while (owner_.state() == QProcess::Running && !owner_.readAllStandardOutput().contains("pronto"))
            owner_.waitForReadyRead(1000);
    }

    // An owner that hands its text out once and goes: the clipboard then has
    // no owner at all.
    void gone()
    {
        start(QStringLiteral("xclip"), {"-selection", "clipboard", "-loops", "1", "-quiet"}, "ida");
        while (owner_.state() == QProcess::Running && read("UTF8_STRING").isEmpty())
            owner_.waitForFinished(100);
        owner_.waitForFinished(30000);
    }

    void stop()
    {
        if (owner_.state() != QProcess::NotRunning) {
            owner_.kill();
            owner_.waitForFinished(30000);
        }
    }

private:
    void start(const QString &program, const QStringList &args, const QByteArray &input)
    {
        stop();
        const QString path = findProgram(program);
        ASSERT_FALSE(path.isEmpty()) << program.toStdString() << " is needed";
        owner_.start(path, args);
        ASSERT_TRUE(owner_.waitForStarted(30000));
        owner_.write(input);
        owner_.closeWriteChannel();
    }

    static QByteArray read(const QString &type)
    {
        QProcess out;
        out.start(findProgram("xclip"), {"-o", "-selection", "clipboard", "-t", type});
        out.waitForFinished(30000);
        return out.readAllStandardOutput();
    }

    QProcess owner_;
    QString scriptFile_;
};

class Paste : public ChurchFixture {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "the X clipboard needs the xcb platform on a virtual X display";
        ChurchFixture::SetUp();
    }

    // Ctrl+V into `field` holding "antes" with the cursor at its end.
    static QString pasteInto(QPlainTextEdit *field)
    {
        field->setPlainText(QStringLiteral("antes "));
        field->moveCursor(QTextCursor::End);
        field->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        return field->toPlainText();
    }
};

} // namespace

TEST_F(Paste, OnlyPlainTextComesInAndAFailedPasteKeepsTheField)
{
    LyricsTab lyrics(c->churchController(), LyricsTab::Part::all);
    lyrics.show();
    QPlainTextEdit *manual = lyrics.manualEditor();
    ASSERT_TRUE(manual);

    ChurchSettings s = c->church().settings();
    s.announcements.resize(1);
    c->church().setSettings(s);
    AnnouncementsTab announcements(c->churchController(), s.announcements[0].id);
    announcements.show();
    QPlainTextEdit *body = announcements.editor()->findChild<QPlainTextEdit *>();
    ASSERT_TRUE(body);

    const QString forty = lines(40);
    const QString many = lines(4000);
    const QByteArray html = "<p><b>Aviso</b> em <i>HTML</i></p>";
    struct Case {
        const char *owner;
        std::function<void(Owner &)> hold;
        QString pasted;  // after "antes "
    };
    const Case cases[] = {
        {"xclip, 40 lines", [&](Owner &o) { o.xclip(forty.toUtf8(), "UTF8_STRING"); }, forty},
        {"xclip, 4,000 lines", [&](Owner &o) { o.xclip(many.toUtf8(), "UTF8_STRING"); }, many},
        {"a Tk window, 40 lines", [&](Owner &o) { o.tk(forty); }, forty},
        {"a Tk window, 4,000 lines", [&](Owner &o) { o.tk(many); }, many},
        // No plain text offered: nothing comes in, formatting least of all.
        {"xclip, HTML only", [&](Owner &o) { o.xclip(html, "text/html"); }, QString()},
        {"xclip, rich text only", [&](Owner &o) { o.xclip("{\\rtf1 {\\b Aviso}}", "text/rtf"); }, QString()},
        {"an owner that went away", [](Owner &o) { o.gone(); }, QString()},
    };
    for (const Case &k : cases) {
        for (QPlainTextEdit *field : {manual, body}) {
            Owner owner;
            k.hold(owner);
            // A paste longer than the field's room is cut at it.
            EXPECT_EQ(pasteInto(field), QString("antes " + k.pasted).left(TextRoom::text))
                << k.owner << (field == manual ? ", manual lyrics" : ", announcement");
        }
    }
    // The announcement's field writes through to its card.
    EXPECT_EQ(c->church().settings().announcements[0].body, "antes ");
}
