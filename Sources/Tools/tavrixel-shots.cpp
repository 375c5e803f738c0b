// Screenshots of the main window in prepared situations, for reviewing the
// views by eye. Runs the whole application on a private home; under Xvfb:
//   TAVRIXEL_DECKLINK_SIMULATED=1 xvfb-run -a tavrixel-shots <folder>
// Writes transmissao-fora-do-ar.png, transmissao-ao-vivo.png and
// transmissao-fusao.png into the folder.

#include "church/web/WebSource.h"
#include "controller/AppController.h"
#include "controller/StreamController.h"
#include "streaming/monitor/StreamMonitor.h"
#include "streaming/views/SwitcherPanel.h"
#include "window/MainWindow.h"
#include "window/ViewSettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLayout>
#include <QTemporaryDir>
#include <QTextStream>

using namespace tvx;

namespace {

// Keeps the event loop turning for the given time, so timers, queued calls and repaints still run;
// a plain sleep would freeze the window.
void wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Lays out what changed and grabs the window at once, before any timer can
// replace the prepared figures.
bool shoot(QWidget &window, const QString &path)
{
    // Activating an outer layout can resize inner widgets whose own layouts then need another
    // turn, so the sweep is repeated a fixed three times.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QLayout *layout : window.findChildren<QLayout *>())
            layout->activate();
    }
    return window.grab().save(path, "PNG");
}

// The name is only a label for the picture: the address is on loopback, so the stream stays on
// this machine whatever service is named.
StreamDestination destination(const QString &name, StreamFormat format)
{
    auto d = StreamDestination::make(StreamPlatform::custom);
    d.name = name;
    d.url = QStringLiteral("rtmp://127.0.0.1:9/live");
    d.format = format;
    return d;
}

} // namespace

// Builds the controller and window, then takes three pictures in turn, each situation set up on
// top of the one before. A picture that cannot be written is counted and the rest are still taken:
// the exit code is then 1, and 2 stands for wrong arguments.
int main(int argc, char **argv)
{
    // Declared first so that it is removed last, after the controller and window that use it are
    // gone.
    QTemporaryDir home;
    for (const char *sub : {"data", "config", "state", "cache"}) {
        QDir().mkpath(home.path() + "/" + sub);
        // "data" becomes XDG_DATA_HOME, and so on; set before the application and settings are
        // made, so the paths they look up land here.
        qputenv((QByteArray("XDG_") + QByteArray(sub).toUpper() + "_HOME").constData(),
                (home.path() + "/" + sub).toUtf8());
    }
    QApplication app(argc, argv);
    // QSettings takes its file from these names, so they come before ViewSettings is made.
    QApplication::setOrganizationName(QStringLiteral("Tavrixel"));
    QApplication::setApplicationName(QStringLiteral("Tavrixel"));
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        err << "uso: tavrixel-shots <pasta>\n";
        return 2;
    }
    const QDir out(args[0]);
    QDir().mkpath(out.path());

    AppController::Services services;
    services.confirm = [](const QString &, const QString &) { return true; };
    services.webPage = &WebSource::make;
    AppController c(services);
    ViewSettings settings;
    settings.setPage(AppPage::stream);
    MainWindow window(c, settings, [] { return true; });
    window.resize(1440, 900);
    window.show();

    // A camera on the simulated DeckLink input, the graphics-only source and a screen.
    StreamSettings s = c.stream().settings();
    s.sources.clear();
    const auto inputs = c.stream().deckLinkInputs();
    VideoSource camera;
    camera.name = QStringLiteral("Câmera 1");
    // Without a simulated input the camera keeps its default kind and the pictures are still
    // taken.
    if (!inputs.empty()) {
        camera.kind = VideoSourceKind::decklink;
        camera.deviceID = inputs.front().name;
    }
    VideoSource graphics;
    graphics.name = QStringLiteral("Só grafismo");
    graphics.kind = VideoSourceKind::black;
    VideoSource screen;
    screen.name = QStringLiteral("Telão");
    screen.kind = VideoSourceKind::black;
    s.sources = {camera, graphics, screen};
    s.programID = camera.id;
    s.channels.clear();
    for (const char *name : {"Microfone", "Violão", "Playback"}) {
        AudioChannel ch;
        ch.name = QString::fromUtf8(name);
        s.channels.push_back(ch);
    }
    s.destinations = {destination(QStringLiteral("YouTube"), StreamFormat::horizontal),
                      destination(QStringLiteral("Instagram"), StreamFormat::vertical)};
    c.stream().setSettings(s);
    wait(500);
    int failures = 0;
    failures += !shoot(window, out.filePath(QStringLiteral("transmissao-fora-do-ar.png")));

    // Live for an hour, the second destination retrying.
    c.streamController().startStreamPipeline();
    // Gives the pipeline time to start first, so the figures set by hand below replace what it
    // reports meanwhile.
    wait(1500);
    const QUuid yt = s.destinations[0].id, ig = s.destinations[1].id;
    // 3725 s is 1 h 2 min 5 s on air; the 1804 s below are 30 min 4 s of recording.
    c.stream().setStartedAt(QDateTime::currentDateTimeUtc().addSecs(-3725));
    c.stream().setLive(true);
    c.stream().setRecordStartedAt(QDateTime::currentDateTimeUtc().addSecs(-1804));
    c.stream().setRecording(true);
    c.stream().setDestState({{yt, DestLight::live}, {ig, DestLight::warning}});
    c.stream().setDestStatus({{yt, QStringLiteral("No ar")}, {ig, QStringLiteral("Reconectando: tentativa 2 de 5")}});
    StreamMonitor &m = c.streamMonitor();
    m.setSendFigures({{yt, 6120}, {ig, 1480}}, {}, {{yt, 0.08}, {ig, 0.62}});
    m.setVideoKbps(4500, 6000);
    m.setHealth(StreamHealth::warning, QStringLiteral("Instagram reconectando; YouTube no ar"));
    QMap<QUuid, MeterLevel> levels;
    // Each channel sits lower than the one before: the first figure is 0.5, 0.25, then about 0.17.
    for (size_t i = 0; i < s.channels.size(); ++i)
        levels[s.channels[i].id] = MeterLevel{0.5f / float(i + 1), 0.4f / float(i + 1)};
    m.setMeters(levels, MeterLevel{0.6f, 0.55f});
    failures += !shoot(window, out.filePath(QStringLiteral("transmissao-ao-vivo.png")));

    // An AUTO fade to the screen, caught at 40 %.
    c.streamController().selectPreview(screen.id);
    StreamSettings fading = c.stream().settings();
    fading.fadeSeconds = 2.0;
    c.stream().setSettings(fading);
    const QDateTime started = QDateTime::currentDateTimeUtc();
    c.stream().setTransitionStartedAt(started);
    // Holds the panels' clock at 800 ms into a 2.0 s fade, 800 / 2000 = 40 %, however long the
    // grab takes.
    SwitcherPanel::clock = [started] { return started.addMSecs(800); };
    for (auto *panel : window.findChildren<SwitcherPanel *>())
        panel->showProgress();
    failures += !shoot(window, out.filePath(QStringLiteral("transmissao-fusao.png")));

    c.streamController().stopLive(false);
    c.streamController().stopRecording();
    // Runs while the temporary home still exists, so what it writes there has a place to go.
    c.shutdown();
    return failures ? 1 : 0;
}
