#pragma once

#include "graphics/renderer/GraphicsState.h"
#include "graphics/views/PreviewLoop.h"
#include "streaming/PictureScaler.h"
#include "window/StudioStage.h"

#include <QImage>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace tvx {

class FrameSlot;
class Renderer;

// Draws, 30 times a second on its own thread "tavrixel.studio-preview", what a
// page's TAKE would put on air: the graphics on air (an edited graphic in its
// edited look) plus the page's staged item, over the camera on the preview
// bus or a still of the staged media item, into 960 x 540 BGRA pictures that
// the view paints. Ticks never overlap and do nothing while it is hidden,
// nor while the picture shown is settled (its graphics out or at the end of
// their fades) and nothing it is made of changed; a picture like the one
// shown is not handed out again.
class StudioPreviewDriver final : public QObject {
    Q_OBJECT
public:
    static constexpr int width = 960;
    static constexpr int height = 540;

    // What the view hands to the drawing thread.
    struct Input {
        std::shared_ptr<FrameSlot> slot;  // the camera on the preview bus; none: black
        StudioStage stage;
        QImage mediaImage;  // the still of a staged media item; null: none
    };

    explicit StudioPreviewDriver(Renderer &renderer, QObject *parent = nullptr);
    ~StudioPreviewDriver() override;

    // Starts the 1/30 s timer (first tick at once); a second call does nothing.
    void start();
    // Stops it; returns once a tick that was running has ended.
    void stop();
    // Stops it without waiting: a tick that was running ends on its own, and
    // its frame is only painted if the view is shown by then.
    void pause();
    bool running() const;

    void setInput(Input input);
    // The size the view shows the picture at (device pixels); each frame is
    // also scaled to it here, so the window's thread only copies pixels.
    void setDisplaySize(QSize size);
    void setVisible(bool visible);
    bool visible() const;

    // Draws and shows one frame unless one is being drawn or it is hidden.
    void tick();

    QImage shownFrame() const;
    // Frames handed to the view so far.
    quint64 ticks() const { return ticks_.load(); }
    // Frames drawn so far, also those found like the one shown.
    quint64 draws() const { return draws_.load(); }

    // The camera picture scaled over the whole of `into`; opaque black for
    // none or a picture that is not BGRA.
    static void fill(const QImage &source, QImage &into, PictureScaler &scaler);
    // Where a still of `size` stands in the frame: the whole height or width,
    // its aspect kept, centred.
    static QRectF stillRect(QSize size);

signals:
    // A new frame and its picture at the display size, from the drawing thread.
    void frameReady(const QImage &frame, const QImage &picture);

private:
    QImage scaledForDisplay(const QImage &frame, QSize size);
    GraphicsState stagedState(const StudioStage &stage, quint64 &revision) const;
    void draw(QImage &frame, const QImage &camera, const QImage &still, const GraphicsState &state, double now);

    // What a settled picture is made of.
    struct Still {
        const FrameSlot *slot = nullptr;
        qint64 camera = 0;  // the cache keys of the pictures
        qint64 still = 0;
        QSize displaySize;
        quint64 revision = 0;  // the renderer's, and the stage: only with graphics drawn
        StudioStage stage = {};
        bool operator==(const Still &) const = default;
    };

    Renderer &renderer_;

    mutable std::mutex inputLock_;  // input_, displaySize_
    Input input_;
    QSize displaySize_;

    PictureScaler scaler_;  // the drawing thread's only
    // The picture shown when it is settled; ticks never overlap.
    std::optional<Still> stillShown_;
    QSize shownSize_;  // the display size of the picture last handed out
    std::atomic<quint64> ticks_{0};
    std::atomic<quint64> draws_{0};
    PreviewLoop loop_;  // last: its thread ends before the fields it draws with go
};

} // namespace tvx
