// The screen output keeps the screens awake over D-Bus, against a private
// session bus with a stand-in screen-saver service.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/MediaClock.h"
#include "devices/ScreenOutput.h"
#include "devices/ScreenSaverInhibit.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>


using namespace tvx;
using namespace tvx::test;

namespace {

// What the desktop's screen-saver service would be told.
class StandInScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
    // Raised before it is returned, so the first Inhibit answers 42 and the second 43; the
    // UnInhibit texts expected in the test rest on this start value.
    uint next = 41;

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason)
    {
        calls << QStringLiteral("Inhibit %1: %2").arg(application, reason);
        return ++next;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

// A session bus of the test's own; the address is set before Qt first
// reaches for the session bus.
struct PrivateBus {
    QProcess daemon;
    QString address;
    bool start()
    {
        const QString program = findProgram(QStringLiteral("dbus-daemon"));
        if (program.isEmpty())
            return false;
        const QString socket = freshFolder(QStringLiteral("bus")) + QStringLiteral("/bus");
        daemon.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                               QStringLiteral("--address=unix:path=") + socket});
        // The daemon writes its address to standard output, so the first readable line doubles as
        // the sign that it is up; a false return here makes the test skip itself instead of
        // failing.
        if (!daemon.waitForStarted() || !daemon.waitForReadyRead(20000))
            return false;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        return !address.isEmpty();
    }
    ~PrivateBus()
    {
        daemon.terminate();
        daemon.waitForFinished(5000);
    }
};

} // namespace

TEST(ScreenSaverInhibit, TheScreenOutputKeepsTheScreensAwakeWhileItRuns)
{
    PrivateBus bus;
    if (!bus.start())
        GTEST_SKIP() << "dbus-daemon is not installed";
    StandInScreenSaver service;
    // A named connection keeps the service apart from Qt's shared session bus connection. The
    // object is registered before the name is claimed, so whoever finds the name on the bus also
    // finds the object behind it.
    QDBusConnection serviceBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("descanso"));
    ASSERT_TRUE(serviceBus.isConnected());
    ASSERT_TRUE(serviceBus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &service,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    ManualClock clock;
    Renderer renderer(clock, showLayers());
    ScreenSettings settings;
    settings.fillScreenName = ScreenOutput::displays().front().id;
    ScreenOutput output;
    ASSERT_EQ(output.start(settings, renderer.bus(), {}), std::nullopt);
    // The slots of the service run from this thread's event loop, so the call shows up in the list
    // only while events are processed.
    ASSERT_TRUE(processEventsUntil([&] { return !service.calls.isEmpty(); }));
    EXPECT_EQ(service.calls, QStringList{QStringLiteral("Inhibit Tavrixel: Saída de vídeo ao vivo")});
    output.stop();
    ASSERT_TRUE(processEventsUntil([&] { return service.calls.size() >= 2; }));
    EXPECT_EQ(service.calls.back(), QStringLiteral("UnInhibit 42")) << "the same hold is let go";

    // Stopped before the answer came: the hold is let go once it arrives.
    {
        // Built and destroyed with no event processed in between, so cookie 43 cannot have been
        // handed out when the destructor runs.
        ScreenSaverInhibit quick(QStringLiteral("Saída de vídeo ao vivo"));
    }
    ASSERT_TRUE(processEventsUntil([&] { return service.calls.size() >= 4; }));
    // Entries 0 and 1 are the hold of the output, 2 is the Inhibit of the short-lived one and 3
    // its release.
    EXPECT_EQ(service.calls[3], QStringLiteral("UnInhibit 43"));
    QDBusConnection::disconnectFromBus(QStringLiteral("descanso"));
}

#include "ScreenSaverInhibit_test.moc"
