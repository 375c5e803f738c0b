// The media lists and their file panels. Video lengths are read on a thread
// of their own, so a long pick never holds the window.
#include "controller/MediaController.h"

#include "graphics/renderer/Renderer.h"
#include "media/engine/MediaEngine.h"
#include "media/engine/MediaFiles.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace tvx {

namespace {
QString imageFilter() { return QStringLiteral("Imagens (%1)").arg(MediaFiles::imagePatterns().join(' ')); }
QString mediaFilter()
{
    return QStringLiteral("Vídeos e imagens (*.mp4 *.m4v *.mov *.mkv *.webm *.avi *.mpg *.mpeg *.ts *.mxf *.wav "
                          "*.mp3 *.m4a %1)")
        .arg(MediaFiles::imagePatterns().join(' '));
}
// The leading ";;" is Qt's separator between filters, so this can only be appended to another
// filter.
constexpr QLatin1StringView anyFile(";;Todos os arquivos (*)");
} // namespace

// An installed mediaChooser replaces the dialogs altogether. With either source, callers take an
// empty list as a cancelled choice and change nothing.
QStringList MediaController::chooseMediaFiles(const QString &message, bool imagesOnly, bool multiple)
{
    if (mediaChooser)
        return mediaChooser(message, imagesOnly, multiple);
    const QString filter = (imagesOnly ? imageFilter() : mediaFilter()) + anyFile;
    if (multiple)
        return QFileDialog::getOpenFileNames(QApplication::activeWindow(), message, QString(), filter);
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), message, QString(), filter);
    // A cancelled dialog gives an empty path; wrapped in a list it would pass the callers' isEmpty
    // checks as a chosen file.
    return path.isEmpty() ? QStringList() : QStringList{path};
}

void MediaController::addMedia(bool toAds)
{
    const QStringList paths = chooseMediaFiles(
        toAds ? QStringLiteral("Comerciais (vídeos ou imagens)") : QStringLiteral("Vídeos e imagens para o player"),
        false, true);
    if (!paths.isEmpty())
        addMedia(paths, toAds);
}

void MediaController::addMedia(const QStringList &paths, bool toAds)
{
    if (paths.isEmpty())
        return;
    // Read here and captured by value, so the worker never touches state_.
    const double imageSeconds = state_.settings().imageSeconds;
    // A new show loaded meanwhile voids the ticket: its lists are not these.
    const Ticket ticket = readGeneration_.ticket();
    // The worker only carries this pointer along; it is tested inside the calls queued to the
    // application's thread, since the controller may be gone by the time they run.
    QPointer<MediaController> self(this);
    state_.setReading(std::pair{0, int(paths.size())});
    // Called on the worker's thread, so the progress is posted to qApp's thread instead of being
    // written directly.
    auto report = [self, ticket](int done, int total) {
        QMetaObject::invokeMethod(qApp, [self, ticket, done, total] {
            if (self && ticket.current())
                self->state_.setReading(std::pair{done, total});
        }, Qt::QueuedConnection);
    };
    QThread *worker = QThread::create([self, ticket, paths, imageSeconds, toAds, report] {
        std::vector<MediaItem> items = MediaFiles::itemsFor(paths, imageSeconds, report);
        QMetaObject::invokeMethod(qApp, [self, ticket, toAds, items = std::move(items)] {
            if (!self)
                return;
            // Comes before the ticket test, so the progress does not stay up when the items are
            // dropped.
            self->state_.setReading(std::nullopt);
            if (!ticket.current())
                return;
            // The settings are copied now, not when the reading began, so changes made to them
            // meanwhile are kept and the new items go after whatever the list holds.
            MediaSettings s = self->state_.settings();
            std::vector<MediaItem> &list = toAds ? s.ads : s.playlist;
            list.insert(list.end(), items.begin(), items.end());
            self->state_.setSettings(s);
        }, Qt::QueuedConnection);
    });
    worker->setObjectName(QStringLiteral("tavrixel.midias"));
    // The thread object has no parent, so it is deleted through its own finished signal.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void MediaController::removeMedia(const std::optional<QUuid> &id, bool fromAds)
{
    // Two empty optionals compare equal: without this return, an empty id would match an empty
    // nowPlaying and stop the media, and *id below would have no value to read.
    if (!id)
        return;
    if (state_.nowPlaying() == id)
        stopMedia();
    MediaSettings s = state_.settings();
    std::vector<MediaItem> &list = fromAds ? s.ads : s.playlist;
    // An id that is not in the chosen list removes nothing, though the settings are still written
    // back.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const MediaItem &i) { return i.id == *id; }), list.end());
    state_.setSettings(s);
}

void MediaController::addSponsors()
{
    const QStringList paths =
        chooseMediaFiles(QStringLiteral("Logos dos patrocinadores (PNG com transparência)"), true, true);
    if (paths.isEmpty())
        return;
    MediaSettings s = state_.settings();
    // Appended without a check for duplicates, so a logo chosen twice is listed twice.
    s.sponsors += paths;
    state_.setSettings(s);
}

void MediaController::addLSideImages()
{
    const QStringList paths = chooseMediaFiles(QStringLiteral("Anúncios da lateral (imagens verticais)"), true, true);
    if (paths.isEmpty())
        return;
    MediaSettings s = state_.settings();
    s.lframe.sideImages += paths;
    state_.setSettings(s);
}

void MediaController::chooseLImage(bool bottom)
{
    const QStringList paths = chooseMediaFiles(
        bottom ? QStringLiteral("Anúncio da base (imagem horizontal)") : QStringLiteral("Fundo do L (1920×1080)"), true,
        false);
    if (paths.isEmpty())
        return;
    // The file may have been replaced under the same name.
    services_.renderer->reloadImage(paths.front());
    MediaSettings s = state_.settings();
    (bottom ? s.lframe.bottomImagePath : s.lframe.bgImagePath) = paths.front();
    state_.setSettings(s);
}

} // namespace tvx
