#pragma once

#include "core/ShowEnums.h"
#include "graphics/views/PreviewLoop.h"

#include <QImage>
#include <QObject>

#include <atomic>
#include <optional>

namespace tvx {

class Renderer;

// Renders the on-air graphics at 640 x 360, 30 times a second, on its own
// worker "tavrixel.preview", in one of the three preview pictures. Ticks never
// overlap and do nothing while the view is hidden, nor while the picture
// shown is settled (nothing on air, or graphics at the end of their fades)
// and the state is unchanged; a picture like the one shown is not handed out
// again.
class PreviewDriver final : public QObject {
    Q_OBJECT
public:
    static constexpr int width = 640;
    static constexpr int height = 360;

    explicit PreviewDriver(Renderer &renderer, QObject *parent = nullptr);
    ~PreviewDriver() override;

    // Starts the 1/30 s timer on the worker (first tick at once); a second
    // call while running does nothing.
    void start();
    // Stops the timer; returns after a tick that was running has ended.
    void stop();
    bool running() const;

    void setMode(PreviewMode mode);
    void setVisible(bool visible);

    // Renders and shows one frame unless one is rendering or the view is hidden.
    void tick();

    // The frame shown now (null before the first).
    QImage shownFrame() const;
    // Frames handed to the view so far.
    quint64 renders() const { return renders_.load(); }
    // Frames drawn so far, also those found like the one shown.
    quint64 draws() const { return draws_.load(); }

signals:
    // A new frame, emitted from the worker.
    void frameReady(const QImage &frame);

private:
    Renderer &renderer_;

    std::atomic<PreviewMode> mode_{PreviewMode::composite};
    std::atomic<quint64> renders_{0};
    std::atomic<quint64> draws_{0};
    // What the settled picture shown is made of.
    struct Still {
        PreviewMode mode{};
        quint64 revision = 0;  // the renderer's; only with graphics drawn
        bool operator==(const Still &) const = default;
    };
    // None when the picture shown moves. The ticking thread's: ticks never overlap.
    std::optional<Still> stillShown_;
    PreviewLoop loop_; // last: its thread ends before the fields it draws with go
};

// Turns a premultiplied frame into its key signal in place: opacity as grey,
// fully opaque.
void keyFromAlpha(QImage &frame);

} // namespace tvx
