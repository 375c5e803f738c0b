// A paste never holds the window, whatever the program holding the X
// clipboard does. The clipboard's owners are tiny X programs of the test's
// own (ClipboardOwner.h) on an Xvfb the test starts. The window's part runs
// in a child of this program on that X server, as the application runs.

#include "ClipboardOwner.h"
#include "support/PrivateX.h"
#include "support/TestSupport.h"
#include "widgets/CutNotice.h"
#include "widgets/PasteGuard.h"
#include "widgets/PlainTextField.h"
#include "widgets/X11Clipboard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>

using namespace tvx;
using namespace tvx::test;

namespace {

using Owner = ClipboardOwner;
using Outcome = X11Clipboard::Outcome;
constexpr auto quiet = std::chrono::milliseconds(PasteGuard::quietMs);
constexpr auto within = std::chrono::milliseconds(PasteGuard::deadlineMs);

// Long enough to come in pieces, with characters outside Latin-1.
QString longText()
{
    QString text;
    for (int i = 0; text.size() < 300'000; ++i)
        text += QStringLiteral("linha %1 — ação ✓\n").arg(i);
    return text;
}

bool inTheChild() { return qEnvironmentVariableIsSet("TVX_PASTE_CHILD"); }

// An X server of the test's own, in the parent only.
class OnItsOwnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (inTheChild())
            GTEST_SKIP() << "run by the parent";
        if (!x.start())
            GTEST_SKIP() << "needs Xvfb";
    }
    PrivateX x;
};

} // namespace

TEST_F(OnItsOwnX, TheClipboardReadsWhatTheOwnerGivesAndGivesUpOnOneThatStaysSilent)
{
    const QByteArray display = x.display().toLatin1();
    const QString shortText = QStringLiteral("Olá, São Paulo — ✓");
    const QByteArray trickled(1000, 'a');
    struct Case {
        const char *what;
        std::optional<Owner::Kind> kind;
        QString text;
        Outcome outcome;
        bool stoppedAtFirstPiece = false;
    };
    const Case cases[] = {
        {"no owner", std::nullopt, {}, Outcome::none},
        {"an owner that answers", Owner::Kind::answers, shortText, Outcome::text},
        {"a long text in pieces", Owner::Kind::answers, longText(), Outcome::text},
        {"an owner that never answers", Owner::Kind::silent, {}, Outcome::silent},
        {"an owner that leaves in the middle", Owner::Kind::leavesMidway, longText(), Outcome::silent},
        // Never silent for a second: the reading's own end gives it up.
        {"an owner that sends a byte now and then", Owner::Kind::trickles, trickled, Outcome::silent},
        {"a reading given up by its caller", Owner::Kind::trickles, trickled, Outcome::cancelled, true},
    };
    for (const Case &c : cases) {
        std::optional<Owner> owner;
        if (c.kind) {
            owner.emplace(display, *c.kind, c.text.toUtf8());
            ASSERT_TRUE(owner->owns()) << c.what;
        }
        std::stop_source stop;
        std::jthread stopper;
        if (c.stoppedAtFirstPiece)
            stopper = std::jthread([&](std::stop_token ended) {
                while (!ended.stop_requested() && owner->piecesSent() < 1)
                    std::this_thread::yield();
                stop.request_stop();
            });
        // Given up by its caller: no silence or deadline of its own may end it first.
        const auto unbounded = std::chrono::milliseconds(std::chrono::minutes(10));
        const X11Clipboard::Reading reading =
            X11Clipboard::read(display, X11Clipboard::Selection::clipboard, c.stoppedAtFirstPiece ? unbounded : quiet,
                               c.stoppedAtFirstPiece ? unbounded : within, stop.get_token());
        EXPECT_EQ(reading.outcome, c.outcome) << c.what;
        EXPECT_EQ(reading.text, c.outcome == Outcome::text ? c.text : QString()) << c.what;
        if (owner && c.kind == Owner::Kind::trickles)
            EXPECT_LT(owner->piecesSent(), trickled.size()) << c.what << ": given up before the text ended";
    }
    // No X server: nothing to wait for.
    x.stop();
    EXPECT_EQ(X11Clipboard::read(display, X11Clipboard::Selection::clipboard, quiet, within).outcome, Outcome::silent);
}

// An owner given up on still sends the piece it was asked for, to the window
// it was asked by; the next reading's window, on a connection the server
// numbers as it did the last, can bear the same number. That piece never
// joins the newer paste's text.
TEST_F(OnItsOwnX, AnOlderOwnersLatePieceNeverJoinsANewerPaste)
{
    const QByteArray display = x.display().toLatin1();
    const auto clipboard = X11Clipboard::Selection::clipboard;
    const auto patient = std::chrono::seconds(60);
    // Slow enough that its late piece comes once the next reading asks.
    Owner slow(display, Owner::Kind::trickles, QByteArray(100, 'a'), std::chrono::milliseconds(900));
    ASSERT_TRUE(slow.owns());
    std::stop_source older;
    std::jthread first([&] { X11Clipboard::read(display, clipboard, patient, patient, older.get_token()); });
    // The first byte taken: the next is on its way.
    ASSERT_TRUE(processEventsUntil([&] { return slow.piecesTaken() >= 2; }));
    const QString text = QStringLiteral("o texto novo, inteiro");
    Owner newer(display, Owner::Kind::answersWhenLet, text.toUtf8());
    ASSERT_TRUE(newer.owns());
    older.request_stop();
    first.join();

    X11Clipboard::Reading reading;
    std::jthread second([&] { reading = X11Clipboard::read(display, clipboard, patient, patient); });
    ASSERT_TRUE(processEventsUntil([&] { return newer.textRequests() >= 1 && slow.piecesSent() >= 2; }))
        << newer.textRequests() << " " << slow.piecesSent() << " " << slow.piecesTaken();
    newer.let();
    second.join();
    EXPECT_EQ(reading.outcome, Outcome::text);
    EXPECT_EQ(reading.text.toStdString(), text.toStdString());
}

// Runs the window's cases below in a child on an X server of its own.
TEST_F(OnItsOwnX, TheWindowNeverWaitsOnTheClipboardsOwner)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("TVX_PASTE_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PasteInAnXWindow.*")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(600000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ]") && !output.contains("[  SKIPPED ]")) << output.toStdString();
}

namespace {

// A line edit and the kit's multi-line field, shown on the X server.
class PasteInAnXWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!inTheChild())
            GTEST_SKIP() << "runs in the child of OnItsOwnX.TheWindowNeverWaitsOnTheClipboardsOwner";
        PasteGuard::guardApplication();
        clockStandsStill();
        auto *layout = new QVBoxLayout(&window);
        line = new QLineEdit(QStringLiteral("Texto de antes"));
        text = new PlainTextField;
        text->setPlainText(QStringLiteral("Texto de antes"));
        layout->addWidget(line);
        layout->addWidget(text);
        window.resize(600, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The deadlines are read on the test's clock, standing still: a paste
    // that came lands however long a busy machine takes to hand it to the
    // window. A reading's thread may be given `more` of its own.
    static void clockStandsStill(std::chrono::milliseconds more = {})
    {
        const PasteGuard::Clock::time_point at = PasteGuard::Clock::now();
        PasteGuard::setClock([at, more] { return QThread::currentThread() == qApp->thread() ? at : at - more; });
    }

    static QString textOf(QWidget *field)
    {
        if (auto *l = qobject_cast<QLineEdit *>(field))
            return l->text();
        return static_cast<PlainTextField *>(field)->toPlainText();
    }

    // Where a mouse's events on the field go.
    static QWidget *surface(QWidget *field)
    {
        auto *plain = qobject_cast<QPlainTextEdit *>(field);
        return plain ? plain->viewport() : field;
    }

    // Qt's own reading, on the window's thread, held it 5 s for each of its
    // questions: judged by who asked the owner, not by how long the key took.
    static void expectNotHeld(const char *what)
    {
        EXPECT_EQ(Owner::askedByTheWindow(), 0) << what << " read the clipboard on the window's thread";
    }

    void TearDown() override { expectNotHeld("the case"); }

    void pasteByKey(QWidget *field)
    {
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        expectNotHeld("Ctrl+V");
    }

    void pasteByMenu(QWidget *field)
    {
        QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(5, 5), surface(field)->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(surface(field), &open);
        expectNotHeld("opening the field's menu");
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
        ASSERT_TRUE(paste);
        ASSERT_TRUE(paste->isEnabled());
        paste->trigger();
        menu->close();
        expectNotHeld("the menu's paste");
    }

    bool noteShown()
    {
        return processEventsUntil([&] { return noteUp(); });
    }
    bool noteUp(QWidget *field = nullptr)
    {
        CutNotice *note = CutNotice::over(&window);
        return note && note->isVisible() && note->QLabel::text() == PasteGuard::notCameText()
               && (!field || note->field() == field);
    }
    void hideNote()
    {
        if (CutNotice *note = CutNotice::over(&window))
            note->hide();
    }

    // An owner that answers at once, pasted at the end of the multi-line
    // field: it lands whole, whatever paste came before.
    void pasteAnsweredAtTheTextsEnd()
    {
        const QString pasted = QStringLiteral("TEXTO NORMAL COLADO");
        Owner healthy(display, Owner::Kind::answers, pasted.toUtf8());
        ASSERT_TRUE(healthy.owns());
        text->moveCursor(QTextCursor::End);
        pasteByKey(text);
        EXPECT_TRUE(processEventsUntil([&] { return text->toPlainText() == "Texto de antes" + pasted; }))
            << text->toPlainText().toStdString();
    }

    const QByteArray display = qgetenv("DISPLAY");
    QWidget window;
    QLineEdit *line = nullptr;
    PlainTextField *text = nullptr;
};

} // namespace

TEST_F(PasteInAnXWindow, AnOwnerThatNeverAnswersLeavesTheFieldAsItWasAndSaysSo)
{
    Owner owner(display, Owner::Kind::silent);
    ASSERT_TRUE(owner.owns());
    for (QWidget *field : {static_cast<QWidget *>(line), static_cast<QWidget *>(text)}) {
        for (const bool byMenu : {false, true}) {
            if (CutNotice *note = CutNotice::over(&window))
                note->hide();
            if (byMenu)
                pasteByMenu(field);
            else
                pasteByKey(field);
            // Told only once the window runs on: the paste did not wait for its end.
            EXPECT_FALSE(noteUp()) << "the note came before the paste returned";
            EXPECT_TRUE(noteShown()) << field->metaObject()->className() << (byMenu ? " menu" : " key");
            EXPECT_EQ(textOf(field), "Texto de antes");
        }
    }
    EXPECT_GE(owner.textRequests(), 4);
}

TEST_F(PasteInAnXWindow, AnOwnerThatLeavesInTheMiddleLeavesTheFieldAsItWasAndSaysSo)
{
    for (QWidget *field : {static_cast<QWidget *>(line), static_cast<QWidget *>(text)}) {
        if (CutNotice *note = CutNotice::over(&window))
            note->hide();
        Owner owner(display, Owner::Kind::leavesMidway, longText().toUtf8());
        ASSERT_TRUE(owner.owns());
        pasteByKey(field);
        EXPECT_TRUE(noteShown()) << field->metaObject()->className();
        EXPECT_EQ(textOf(field), "Texto de antes");
    }
}

TEST_F(PasteInAnXWindow, AnOwnerThatAnswersPastesByKeyAndByMenu)
{
    const QString pasted = QStringLiteral(" — colado ✓");
    Owner owner(display, Owner::Kind::answers, pasted.toUtf8());
    ASSERT_TRUE(owner.owns());
    for (QWidget *field : {static_cast<QWidget *>(line), static_cast<QWidget *>(text)}) {
        line->setText(QStringLiteral("Texto de antes"));
        text->setPlainText(QStringLiteral("Texto de antes"));
        line->end(false);
        text->moveCursor(QTextCursor::End);
        pasteByKey(field);
        EXPECT_TRUE(processEventsUntil([&] { return textOf(field) == "Texto de antes" + pasted; }))
            << textOf(field).toStdString();
        pasteByMenu(field);
        EXPECT_TRUE(processEventsUntil([&] { return textOf(field) == "Texto de antes" + pasted + pasted; }))
            << textOf(field).toStdString();
    }
    // A long text comes whole, cut to what the multi-line field holds.
    Owner longOwner(display, Owner::Kind::answers, longText().toUtf8());
    ASSERT_TRUE(longOwner.owns());
    text->clear();
    pasteByKey(text);
    EXPECT_TRUE(processEventsUntil([&] { return !text->toPlainText().isEmpty(); }));
    EXPECT_EQ(text->toPlainText(), longText().left(text->room()));
}

// An owner never silent for a second held every later paste: one paste has
// one deadline, and a paste elsewhere after it lands.
TEST_F(PasteInAnXWindow, AnOwnerThatSendsAByteNowAndThenHoldsNoLaterPaste)
{
    const QByteArray trickled(1000, 'a');
    {
        Owner slow(display, Owner::Kind::trickles, trickled);
        ASSERT_TRUE(slow.owns());
        pasteByKey(line);
        EXPECT_TRUE(noteShown());
        EXPECT_TRUE(noteUp(line));
        EXPECT_LT(slow.piecesSent(), trickled.size()) << "given up while the owner still sent";
        EXPECT_EQ(line->text(), "Texto de antes");
    }
    ASSERT_NO_FATAL_FAILURE(pasteAnsweredAtTheTextsEnd());
    EXPECT_EQ(line->text(), "Texto de antes");
}

// The operator pastes again elsewhere while the first paste still comes:
// the newer lands at once, the older never.
TEST_F(PasteInAnXWindow, ANewerPasteGivesTheOlderUp)
{
    // Only the newer paste ends the older's reading, however long the case takes.
    clockStandsStill(std::chrono::minutes(10));
    Owner slow(display, Owner::Kind::trickles, QByteArray(1000, 'a'));
    ASSERT_TRUE(slow.owns());
    line->end(false);
    pasteByKey(line);
    ASSERT_TRUE(processEventsUntil([&] { return slow.piecesSent() > 0; }));
    ASSERT_NO_FATAL_FAILURE(pasteAnsweredAtTheTextsEnd());
    EXPECT_FALSE(noteUp(line)) << "a paste given up for a newer one is not the owner's silence";
    // One paste more into the first field: the older one, had it come, was before it.
    Owner healthy(display, Owner::Kind::answers, QByteArray("!"));
    ASSERT_TRUE(healthy.owns());
    pasteByKey(line);
    EXPECT_TRUE(processEventsUntil([&] { return line->text() != "Texto de antes"; }));
    EXPECT_EQ(line->text(), "Texto de antes!");
}

// A paste lands in its field, where the cursor was at its key, and only
// while the field holds what it held then and the deadline has not passed;
// else the field stays as it is and says the paste did not come. The clock
// is the test's: the answer waits in the window's queue while the case acts.
TEST_F(PasteInAnXWindow, APasteLandsOnlyWhereAndWhileItWasAsked)
{
    static std::atomic<long long> skewMs{0};
    const PasteGuard::Clock::time_point at = PasteGuard::Clock::now(); // standing still but for the skew
    PasteGuard::setClock([at] { return at + std::chrono::milliseconds(skewMs.load()); });
    Owner owner(display, Owner::Kind::answers, QByteArray("X"));
    ASSERT_TRUE(owner.owns());
    struct Case {
        const char *what;
        bool multiLine;
        std::function<void()> meanwhile;
        QString after;
        bool told;
    };
    const auto cursorToEnd = [this] {
        line->end(false);
        text->moveCursor(QTextCursor::End);
        line->setFocus();
    };
    const Case cases[] = {
        {"the cursor moved on", false, cursorToEnd, QStringLiteral("TextoX de antes"), false},
        {"the cursor moved on, many lines", true, cursorToEnd, QStringLiteral("TextoX de antes"), false},
        {"the text changed", false, [this] { line->setText(QStringLiteral("Texto de tes")); },
         QStringLiteral("Texto de tes"), true},
        {"the text changed, many lines", true, [this] { text->setPlainText(QStringLiteral("Texto de tes")); },
         QStringLiteral("Texto de tes"), true},
        {"past the deadline", false, [] { skewMs = PasteGuard::deadlineMs + 500; }, QStringLiteral("Texto de antes"),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        skewMs = 0;
        hideNote();
        line->setText(QStringLiteral("Texto de antes"));
        text->setPlainText(QStringLiteral("Texto de antes"));
        QWidget *field = c.multiLine ? static_cast<QWidget *>(text) : line;
        line->setCursorPosition(5);
        QTextCursor at(text->document());
        at.setPosition(5);
        text->setTextCursor(at);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        c.meanwhile();
        if (c.told)
            EXPECT_TRUE(noteShown());
        else
            EXPECT_TRUE(processEventsUntil([&] { return textOf(field) != "Texto de antes"; }));
        EXPECT_EQ(textOf(field), c.after);
        EXPECT_EQ(noteUp(field), c.told);
    }
    skewMs = 0;
    PasteGuard::setClock([] { return PasteGuard::Clock::now(); });
}
