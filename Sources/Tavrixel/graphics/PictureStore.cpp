#include "graphics/PictureStore.h"

#include "core/SerialWorker.h"

#include <algorithm>

namespace tvx {

PictureStore::PictureStore(MediaClock &clock) : clock_(clock) {}

// The scaler goes first: a copy it is making still reads the store.
PictureStore::~PictureStore() { scaler_.reset(); }

void PictureStore::set(const QImage &image)
{
    std::lock_guard guard(lock_);
    image_ = image;
    ++capture_;
    const double now = clock_.now();
    std::erase_if(sized_, [&](const Sized &s) { return s.asked < now - kForget; });
    if (image.isNull()) {
        cleared_ = capture_;
        for (Sized &s : sized_) {
            s.image = QImage();
            s.made = 0;
        }
        return;
    }
    if (!sized_.empty())
        postScaling();
}

QImage PictureStore::current() const
{
    std::lock_guard guard(lock_);
    return image_;
}

QImage PictureStore::current(QSize size)
{
    std::lock_guard guard(lock_);
    if (image_.isNull() || size == image_.size() || size.isEmpty() || size.width() > kMaxSide
        || size.height() > kMaxSide)
        return image_;
    const double now = clock_.now();
    const auto it = std::find_if(sized_.begin(), sized_.end(), [&](const Sized &s) { return s.size == size; });
    if (it != sized_.end()) {
        it->asked = now;
        return it->image.isNull() ? image_ : it->image;
    }
    std::erase_if(sized_, [&](const Sized &s) { return s.asked < now - kForget; });
    if (sized_.size() < kSizes) {
        sized_.push_back(Sized{size, now, 0, QImage()});
        postScaling();
    }
    return image_;
}

void PictureStore::waitForScaling()
{
    SerialWorker *scaler = nullptr;
    {
        std::lock_guard guard(lock_);
        scaler = scaler_.get();
    }
    if (scaler)
        scaler->waitIdle();
}

// Lock held. One copy may be made while one more waits: the waiting one
// takes the newest capture when it starts, so the last capture is always
// scaled, however fast they come. On a thread of Qt's pool, so Qt scales on
// it alone instead of taking the pool's other threads from the draws.
void PictureStore::postScaling()
{
    if (!scaler_)
        scaler_ = std::make_unique<SerialWorker>(QStringLiteral("tavrixel.pagina"), SerialWorker::Home::qtPool);
    scaler_->tryPost([this] { scaleLatest(); }, 2);
}

void PictureStore::scaleLatest()
{
    QImage image;
    quint64 capture = 0;
    std::vector<QSize> sizes;
    {
        std::lock_guard guard(lock_);
        image = image_;
        capture = capture_;
        for (const Sized &s : sized_)
            if (s.made < capture)
                sizes.push_back(s.size);
    }
    if (image.isNull() || sizes.empty())
        return;
    std::vector<QImage> made;
    made.reserve(sizes.size());
    for (const QSize &size : sizes)
        made.push_back(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    std::lock_guard guard(lock_);
    if (capture <= cleared_)
        return; // emptied meanwhile: the copies show a page that has gone
    for (size_t i = 0; i < sizes.size(); ++i) {
        const auto it = std::find_if(sized_.begin(), sized_.end(), [&](const Sized &s) { return s.size == sizes[i]; });
        if (it != sized_.end() && it->made < capture) {
            it->image = made[i];
            it->made = capture;
        }
    }
}

} // namespace tvx
