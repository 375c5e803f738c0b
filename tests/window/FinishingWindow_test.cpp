// The application quit while its recording still waits for a slow disk: the
// small window says so with the seconds left, the quit ends at the limit with
// the file closed as it stands, and that file plays. The application runs in
// this process, its writer held before each write as a disk that stalls.

#include "controller/AppController.h"
#include "controller/StreamController.h"
#include "controller/StreamState.h"
#include "streaming/StreamEngine.h"
#include "streaming/StreamLog.h"
#include "window/FinishingWindow.h"
#include "window/TavrixelApp.h"

#include "HeldOpening.h"
#include "MediaCheck.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace tvx;

namespace {

QString logText()
{
    StreamLog::flush();
    QFile f(StreamLog::fileURL());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

const QString cutShort = QStringLiteral("fechada como estava ao sair");

} // namespace

TEST(FinishingWindow, AQuitWithTheDiskStalledShowsTheSecondsLeftAndEndsAtTheLimit)
{
    const QString ffprobe = test::findProgram(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty())
        GTEST_SKIP() << "ffprobe not installed";
    QApplication::setQuitOnLastWindowClosed(false);
    QSettings().clear();
    const QString folder = test::freshFolder(QStringLiteral("gravacao-ao-sair"));
    test::HeldOpening disk; // outlives the application, whose writer waits on it
    disk.release();
    AppController::Services services;
    services.stateFile = folder + QStringLiteral("/estado.json");
    TavrixelApp app(services);
    app.launch();

    StreamController &stream = app.controller()->streamController();
    StreamSettings settings = app.controller()->stream().settings();
    settings.width = 320;
    settings.height = 180;
    settings.videoKbps = 400;
    settings.recordFolder = folder + QStringLiteral("/gravacoes");
    settings.recordContainer = RecordContainer::mp4;
    stream.applySaved(settings);
    const int limitMs = 4000;
    stream.engine().setBeforeWrite(disk.hook());
    stream.engine().setFinishLimit(limitMs, 120000);
    stream.startRecording();
    // Pictures, not only sound: a busy machine writes many blocks of sound
    // before the encoder has given a few pictures.
    const auto pictures = [&] { return stream.engine().outputStats(StreamEngine::Output::recordH).encoded; };
    ASSERT_TRUE(test::processEventsUntil([&] { return disk.entered() >= 30 && pictures() >= 30; }, 240000))
        << "the recording writes";
    disk.hold();
    const int written = disk.entered();
    ASSERT_TRUE(test::processEventsUntil([&] { return disk.entered() > written; }, 240000))
        << "the writer waits for the disk";

    // What the window says each time it is looked at, while it is up.
    QStringList shown;
    QTimer watch;
    watch.callOnTimeout([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<FinishingWindow *>(w); window && window->isVisible())
                if (shown.isEmpty() || shown.last() != window->text())
                    shown << window->text();
    });
    watch.start(20);
    // The disk comes back only once the quit has cut the recording short.
    std::atomic<bool> over = false;
    std::thread diskBack([&] {
        while (!over && !logText().contains(cutShort))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        disk.release();
    });
    const auto join = qScopeGuard([&] {
        over = true;
        diskBack.join();
    });

    app.terminate();
    watch.stop();

    ASSERT_FALSE(shown.isEmpty()) << "no window while the recording finished";
    const QRegularExpression text(QStringLiteral("^Finalizando a gravação…\\nO Tavrixel fecha em no máximo (\\d+) segundos?\\.$"));
    int before = int(std::ceil(limitMs / 1000.0));
    for (const QString &t : shown) {
        const QRegularExpressionMatch m = text.match(t);
        ASSERT_TRUE(m.hasMatch()) << t.toStdString();
        const int seconds = m.captured(1).toInt();
        EXPECT_GE(seconds, 1) << t.toStdString();
        EXPECT_LE(seconds, before) << "the time left grows: " << shown.join(" | ").toStdString();
        before = seconds;
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<FinishingWindow *>(w) && w->isVisible()) << "the window stays after the quit";
    const QString log = logText();
    EXPECT_TRUE(log.contains(cutShort)) << "the quit waited past its limit: " << log.toStdString();

    // What reached the disk plays.
    const QStringList files = QDir(*settings.recordFolder).entryList({QStringLiteral("*.mp4")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString file = *settings.recordFolder + '/' + files.front();
    const test::ProgramRun run = test::runProgram(
        ffprobe, {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pts_time", "-of", "csv=p=0", file});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err.trimmed().toStdString(), "");
    EXPECT_GE(run.out.trimmed().split('\n').size(), 10) << "too little of the recording plays";
}
