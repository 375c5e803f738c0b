#pragma once

#include "core/MediaClock.h"

#include <QImage>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace tvx {

class SerialWorker;

// The last picture a source captured off the draw pass (the web page), handed
// from the capture to the layer that draws it. Each capture is also kept at
// every size a layer drew it at lately, scaled once on a thread of its own
// ("tavrixel.pagina"), so no frame scales a page: at 2160p a scaled draw of
// a 1080p page takes a whole frame's time. The lock is held only to swap or
// copy the (shared) images. A copy replaced or let go is freed on that thread
// too, once no draw holds it: freeing a 2160p copy takes a draw milliseconds.
class PictureStore final {
public:
    // Sizes kept at most; a size not drawn for `kForget` seconds is let go.
    static constexpr size_t kSizes = 4;
    static constexpr double kForget = 2.0;
    // A side above this is never kept (a page zoomed far past the frame):
    // it is scaled while drawn.
    static constexpr int kMaxSide = 7680;
    // How often copies still held by a draw are looked at again.
    static constexpr std::chrono::milliseconds kReleaseRetry{20};

    explicit PictureStore(MediaClock &clock = MediaClock::system());
    ~PictureStore();
    PictureStore(const PictureStore &) = delete;
    PictureStore &operator=(const PictureStore &) = delete;

    // A new capture; a null image empties the store at once, kept sizes too.
    void set(const QImage &image);
    QImage current() const;
    // The capture as drawn at `size`: the kept copy at that size, or the
    // capture as it is (the caller scales it) until a copy is ready. A copy
    // may be one capture behind while the newest one is being scaled.
    QImage current(QSize size);
    // Blocks until the copies asked for so far are made; for tests and benches.
    void waitForScaling();

private:
    struct Sized {
        QSize size;
        double asked = 0;     // media-clock time it was last drawn
        quint64 made = 0;     // capture it was scaled from; 0: none yet
        QImage image;
    };
    void scaleLatest();
    void postScaling();
    void retire(QImage &&image);
    void forgetStaleSizes(double now);
    void releaseRetired();

    MediaClock &clock_;
    mutable std::mutex lock_;
    QImage image_;
    quint64 capture_ = 0; // counts the captures set so far
    quint64 cleared_ = 0; // the capture that emptied the store last
    std::vector<Sized> sized_;
    std::vector<QImage> retired_; // copies let go, to be freed on the scaler
    std::unique_ptr<SerialWorker> scaler_;
};

} // namespace tvx
