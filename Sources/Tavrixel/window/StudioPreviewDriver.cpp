/*
 * Draws the studio preview on the loop's thread and signals each new picture. The GUI side leaves
 * its input and display size under a lock; tick() copies both, takes the camera picture and a
 * staged copy of the renderer's state, and decides whether anything has changed. If so, the loop
 * has a frame drawn from those same copies: camera or black first, then the still, then the
 * graphics. The finished frame goes out together with a version scaled for the screen. Apart from
 * the locked input and the atomic counters, the fields written by tick() rely on ticks not
 * overlapping.
 */
#include "window/StudioPreviewDriver.h"

#include "church/ChurchGraphics.h"
#include "devices/FrameSlot.h"
#include "graphics/renderer/EditTarget.h"
#include "graphics/renderer/Renderer.h"
#include "media/MediaGraphics.h"

#include <QPainter>

#include <utility>

namespace tvx {

namespace {

// The view points straight into the image's pixels, so the image must outlive it. bits() first
// detaches an image that shares its data, so writing through the view leaves other copies
// untouched.
PixelView viewOf(QImage &image)
{
    return {image.bits(), image.width(), image.height(), int(image.bytesPerLine())};
}

// The staged item goes into the copy of the on-air state the preview draws.
void applyStage(GraphicsState &state, const StudioStage &stage, const Fade &fade)
{
    if (const auto *lower = std::get_if<StagedLowerThird>(&stage)) {
        state.lower = fade;
        state.lowerTitle = lower->title;
        state.lowerSubtitle = lower->subtitle;
        state.lowerStyle = lower->style;
    } else if (const auto *verse = std::get_if<StagedVerse>(&stage)) {
        ChurchGraphics &church = state.edit<ChurchGraphics>();
        church.verse = fade;
        church.verseReference = verse->reference;
        church.verseText = verse->text;
    } else if (std::holds_alternative<StagedMedia>(stage)) {
        // The still stands in for the media on air.
        state.edit<MediaGraphics>().fade = Fade{0, 0, 0, 0};
    }
}

} // namespace

StudioPreviewDriver::StudioPreviewDriver(Renderer &renderer, QObject *parent)
    : QObject(parent), renderer_(renderer),
      loop_(QStringLiteral("tavrixel.studio-preview"), QSize(width, height), std::chrono::nanoseconds(1'000'000'000 / 30))
{
}

StudioPreviewDriver::~StudioPreviewDriver() { stop(); }

void StudioPreviewDriver::start() { loop_.start([this] { tick(); }); }

void StudioPreviewDriver::stop() { loop_.stop(); }

void StudioPreviewDriver::pause() { loop_.pause(); }

bool StudioPreviewDriver::running() const { return loop_.running(); }

void StudioPreviewDriver::setInput(Input input)
{
    std::lock_guard guard(inputLock_);
    input_ = std::move(input);
}

void StudioPreviewDriver::setDisplaySize(QSize size)
{
    std::lock_guard guard(inputLock_);
    displaySize_ = size;
}

void StudioPreviewDriver::setVisible(bool visible) { loop_.setVisible(visible); }

bool StudioPreviewDriver::visible() const { return loop_.visible(); }

QImage StudioPreviewDriver::shownFrame() const { return loop_.shownFrame(); }

void StudioPreviewDriver::fill(const QImage &source, QImage &into, PictureScaler &scaler)
{
    const PixelView destination = viewOf(into);
    if (source.isNull() || !isBgra(source)) {
        fillOpaqueBlack(destination);
        return;
    }
    scaler.scale(source, destination);
}

// Tries the full width first and falls back to the full height when the result is too tall. A 1000
// x 1000 still gives h = 960, more than 540, so it becomes 540 x 540 at x = 210, y = 0. The lower
// bounds on height and aspect keep both divisions away from zero.
QRectF StudioPreviewDriver::stillRect(QSize size)
{
    const double aspect = double(size.width()) / std::max(size.height(), 1);
    double w = width;
    double h = width / std::max(aspect, 1e-9);
    if (h > height) {
        h = height;
        w = height * aspect;
    }
    return {(width - w) / 2, (height - h) / 2, w, h};
}

QImage StudioPreviewDriver::scaledForDisplay(const QImage &frame, QSize size)
{
    // An empty size, or one beyond 3840 x 2160 in either direction, gets the unscaled frame, and
    // the view's painter then does the scaling.
    if (size.isEmpty() || size == frame.size() || size.width() > 4 * width || size.height() > 4 * height)
        return frame;
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return frame;
    scaler_.scale(frame, viewOf(picture));
    return picture;
}

void StudioPreviewDriver::tick()
{
    // These locals are filled by the changed callback and read again by the draw callback, so the
    // frame is made from exactly the values that were compared.
    QSize displaySize;
    Input input;
    QImage camera;
    GraphicsState state;
    double now = 0;
    const auto changed = [&] {
        {
            std::lock_guard guard(inputLock_);
            input = input_;
            displaySize = displaySize_;
        }
        camera = input.slot ? input.slot->buffer() : QImage();
        quint64 revision = 0;
        state = stagedState(input.stage, revision);
        now = renderer_.clock().now();
        // A settled picture changes only with what is under it, or with the
        // state when graphics are drawn on it.
        Still still{input.slot.get(), camera.cacheKey(), input.mediaImage.cacheKey(), displaySize};
        // With no graphics to draw from now on, revision and stage keep their defaults in the key,
        // so changing them alone does not cause a redraw.
        const bool blank = drawsNothingFrom(state, now);
        if (!blank) {
            still.revision = revision;
            still.stage = input.stage;
        }
        const bool settled = blank || settledFrom(state, now);
        const bool same = settled && stillShown_ == still;
        // A moving picture clears the key, so the next tick cannot match and draws again. The
        // first tick after a fade ends therefore still draws once, which puts the final state on
        // screen.
        stillShown_ = settled ? std::optional(std::move(still)) : std::nullopt;
        return !same;
    };
    bool drawn = false;
    QImage shown = loop_.draw(changed, [&](QImage &frame) {
        draw(frame, camera, input.mediaImage, state, now);
        drawn = true;
        draws_.fetch_add(1);
    });
    // The same picture at a new size on screen is scaled again.
    if (shown.isNull() && drawn && displaySize != shownSize_)
        shown = loop_.shownFrame();
    if (shown.isNull())
        return;
    // Noted only when a picture is handed out, so a new display size stays pending until one has
    // gone out at that size.
    shownSize_ = displaySize;
    ticks_.fetch_add(1);
    emit frameReady(shown, scaledForDisplay(shown, displaySize));
}

GraphicsState StudioPreviewDriver::stagedState(const StudioStage &stage, quint64 &revision) const
{
    // The revision first: a change after it moves it again.
    GraphicsState state = renderer_.previewState(&revision);
    const Fade fade = std::as_const(renderer_).withLive([](const Renderer::Live &live) {
        return editTestFade(live.edit ? live.editTest : std::nullopt, live.editDuration);
    });
    // Only this copy of the state is changed; the renderer's own state, and with it what is on
    // air, stays as it is.
    applyStage(state, stage, fade);
    return state;
}

void StudioPreviewDriver::draw(QImage &frame, const QImage &camera, const QImage &still, const GraphicsState &state,
                               double now)
{
    fill(camera, frame, scaler_);
    if (!still.isNull()) {
        // The braces end the painter before the renderer draws into the same frame.
        QPainter p(&frame);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(stillRect(still.size()), still);
    }
    // Holding the draw lock, a file read here would stall every output.
    const Renderer::DecodeInBackground decodeLater;
    renderer_.draw(frame, state, now);
}

} // namespace tvx
