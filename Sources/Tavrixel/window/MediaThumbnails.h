#pragma once

#include "media/MediaEnums.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <functional>

namespace tvx {

class Renderer;

// Stills of media items for the studio preview, made on a pool of threads
// ("tavrixel.thumbs") so the window's thread never waits for a file: a video's
// frame at 1 s, at most 640 x 360, or an image through the renderer's cache.
// Kept by path for the life of the process; what cannot be made keeps the
// reason, and its picture is the placeholder. Used on the main thread only.
class MediaThumbnails final : public QObject {
    Q_OBJECT
public:
    // One grab's outcome: a picture, or why there is none.
    struct Grab {
        QImage image;
        QString problem;
    };

    static MediaThumbnails &shared();

    explicit MediaThumbnails(QObject *parent = nullptr);
    ~MediaThumbnails() override;

    // The still of the item; the placeholder when none can be made; null while
    // it is being made, the `ready` of the call that asked first being called
    // on the main thread once it is (made or failed). A request already
    // running is not started twice. A file that gave none is tried again,
    // in the background, when asked for `retryAfter` seconds after it failed,
    // and `ready` is called when that brings a still.
    QImage image(const QString &path, MediaKind kind, Renderer &renderer, std::function<void()> ready);
    // Why no still could be made of `path`; empty while there is one or none
    // was asked for.
    QString problem(const QString &path) const;
    bool loading(const QString &path) const { return loading_.contains(path); }

    // The frame at `seconds` (the last one of a shorter clip), upright, scaled
    // to fit `box` with its aspect kept. Any thread.
    static Grab grabVideo(const QString &path, double seconds = 1.0, QSize box = QSize(640, 360));
    // A dark 640 x 360 picture with a crossed camera, for a file that gives none.
    static const QImage &placeholder();

    void waitForDone() { pool_.waitForDone(); }
    void setRetryAfter(double seconds) { retryAfter_ = seconds; }

private:
    void finished(const QString &path, const Grab &grab);
    void start(const QString &path, MediaKind kind, Renderer &renderer, std::function<void()> ready);

    QHash<QString, QImage> cache_;
    QHash<QString, QString> problems_;
    QHash<QString, QElapsedTimer> failedAt_;
    double retryAfter_ = 5.0;
    QSet<QString> loading_;
    QHash<QString, std::function<void()>> waiting_;
    QThreadPool pool_;  // last: its grabs end before the fields they report to go
};

} // namespace tvx
