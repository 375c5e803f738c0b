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
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>

using namespace tvx;
using namespace tvx::test;

namespace {

using Owner = ClipboardOwner;
using Outcome = X11Clipboard::Outcome;
constexpr auto quiet = std::chrono::milliseconds(PasteGuard::quietMs);

// Long enough to come in pieces, with characters outside Latin-1.
QString longText()
{
    QString text;
    for (int i = 0; text.size() < 300'000; ++i)
        text += QStringLiteral("linha %1 — ação ✓\n").arg(i);
    return text;
}

bool inTheChild() { return qEnvironmentVariableIsSet("TVX_PASTE_CHILD"); }

} // namespace

TEST(X11Clipboard, ReadsWhatTheOwnerGivesAndGivesUpOnOneThatStaysSilent)
{
    if (inTheChild())
        GTEST_SKIP() << "run by the parent";
    PrivateX x;
    if (!x.start())
        GTEST_SKIP() << "needs Xvfb";
    const QByteArray display = x.display().toLatin1();
    const QString shortText = QStringLiteral("Olá, São Paulo — ✓");
    struct Case {
        const char *what;
        std::optional<Owner::Kind> kind;
        QString text;
        Outcome outcome;
    };
    const Case cases[] = {
        {"no owner", std::nullopt, {}, Outcome::none},
        {"an owner that answers", Owner::Kind::answers, shortText, Outcome::text},
        {"a long text in pieces", Owner::Kind::answers, longText(), Outcome::text},
        {"an owner that never answers", Owner::Kind::silent, {}, Outcome::silent},
        {"an owner that leaves in the middle", Owner::Kind::leavesMidway, longText(), Outcome::silent},
    };
    for (const Case &c : cases) {
        std::optional<Owner> owner;
        if (c.kind) {
            owner.emplace(display, *c.kind, c.text.toUtf8());
            ASSERT_TRUE(owner->owns()) << c.what;
        }
        const X11Clipboard::Reading reading = X11Clipboard::read(display, X11Clipboard::Selection::clipboard, quiet);
        EXPECT_EQ(reading.outcome, c.outcome) << c.what;
        EXPECT_EQ(reading.text, c.outcome == Outcome::text ? c.text : QString()) << c.what;
    }
    // No X server: nothing to wait for.
    x.stop();
    EXPECT_EQ(X11Clipboard::read(display, X11Clipboard::Selection::clipboard, quiet).outcome, Outcome::silent);
}

// Runs the window's cases below in a child on an X server of its own.
TEST(PasteGuard, TheWindowNeverWaitsOnTheClipboardsOwner)
{
    if (inTheChild())
        GTEST_SKIP() << "run by the parent";
    PrivateX x;
    if (!x.start())
        GTEST_SKIP() << "needs Xvfb";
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
            GTEST_SKIP() << "runs in the child of PasteGuard.TheWindowNeverWaitsOnTheClipboardsOwner";
        PasteGuard::guardApplication();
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

    // Qt's own reading held the window 5 s for each of its questions.
    static void expectQuick(const QElapsedTimer &t, const char *what)
    {
        EXPECT_LT(t.elapsed(), 4000) << what << " held the window";
    }

    void pasteByKey(QWidget *field)
    {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        expectQuick(t, "Ctrl+V");
    }

    void pasteByMenu(QWidget *field)
    {
        QElapsedTimer t;
        t.start();
        QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(5, 5), surface(field)->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(surface(field), &open);
        expectQuick(t, "opening the field's menu");
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
        ASSERT_TRUE(paste);
        ASSERT_TRUE(paste->isEnabled());
        t.restart();
        paste->trigger();
        menu->close();
        expectQuick(t, "the menu's paste");
    }

    bool noteShown()
    {
        return processEventsUntil(
            [&] {
                CutNotice *note = CutNotice::over(&window);
                return note && note->isVisible() && note->QLabel::text() == PasteGuard::notCameText();
            },
            20000);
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
        EXPECT_TRUE(processEventsUntil([&] { return textOf(field) == "Texto de antes" + pasted; }, 20000))
            << textOf(field).toStdString();
        pasteByMenu(field);
        EXPECT_TRUE(processEventsUntil([&] { return textOf(field) == "Texto de antes" + pasted + pasted; }, 20000))
            << textOf(field).toStdString();
    }
    // A long text comes whole, cut to what the multi-line field holds.
    Owner longOwner(display, Owner::Kind::answers, longText().toUtf8());
    ASSERT_TRUE(longOwner.owns());
    text->clear();
    pasteByKey(text);
    EXPECT_TRUE(processEventsUntil([&] { return !text->toPlainText().isEmpty(); }, 20000));
    EXPECT_EQ(text->toPlainText(), longText().left(text->room()));
}
