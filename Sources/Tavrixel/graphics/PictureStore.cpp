#include "graphics/PictureStore.h"

#include "core/SerialWorker.h"

#include <algorithm>
#include <utility>

namespace tvx {

PictureStore::PictureStore(MediaClock &clock) : clock_(clock) {}

// The scaler goes first: a copy it is making still reads the store. Taken
// out under the lock, as its jobs read it to set their alarm.
PictureStore::~PictureStore()
{
    std::unique_ptr<SerialWorker> scaler;
    {
        std::lock_guard guard(lock_);
        scaler = std::move(scaler_);
    }
    scaler.reset();
}

void PictureStore::set(const QImage &image)
{
    std::lock_guard guard(lock_);
    image_ = image;
    ++capture_;
    forgetStaleSizes(clock_.now());
    if (image.isNull()) {
        cleared_ = capture_;
        for (Sized &s : sized_) {
            retire(std::exchange(s.image, QImage()));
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
    forgetStaleSizes(now);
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
    {
        std::lock_guard guard(lock_);
        if (capture <= cleared_)
            return; // emptied meanwhile: the copies show a page that has gone
        for (size_t i = 0; i < sizes.size(); ++i) {
            const auto it = std::find_if(sized_.begin(), sized_.end(),
                                         [&](const Sized &s) { return s.size == sizes[i]; });
            if (it != sized_.end() && it->made < capture) {
                retire(std::exchange(it->image, made[i]));
                it->made = capture;
            }
        }
    }
    releaseRetired();
}

// Lock held.
void PictureStore::forgetStaleSizes(double now)
{
    for (Sized &s : sized_)
        if (s.asked < now - kForget)
            retire(std::exchange(s.image, QImage()));
    std::erase_if(sized_, [&](const Sized &s) { return s.asked < now - kForget; });
}

// Lock held. A draw may still hold the copy: the draw would free it when it
// lets go, so the scaler keeps it until it is the only holder.
void PictureStore::retire(QImage &&image)
{
    if (image.isNull() || !scaler_)
        return;
    retired_.push_back(std::move(image));
    scaler_->setAlarm(SerialWorker::Clock::now(), [this] { releaseRetired(); });
}

// On the scaler.
void PictureStore::releaseRetired()
{
    std::vector<QImage> unused;
    std::lock_guard guard(lock_);
    for (QImage &image : retired_)
        if (image.isDetached())
            unused.push_back(std::exchange(image, QImage()));
    std::erase_if(retired_, [](const QImage &image) { return image.isNull(); });
    if (!scaler_)
        return; // the store is going
    if (retired_.empty())
        scaler_->clearAlarm();
    else
        scaler_->setAlarm(SerialWorker::Clock::now() + kReleaseRetry, [this] { releaseRetired(); });
}

} // namespace tvx
