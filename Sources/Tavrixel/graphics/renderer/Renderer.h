#pragma once

#include "core/MediaClock.h"
#include "core/RGBA.h"
#include "graphics/LruCache.h"
#include "graphics/TypesetLine.h"
#include "graphics/renderer/GraphicsLayer.h"
#include "graphics/renderer/GraphicsState.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <array>
#include <atomic>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QPainter;

namespace tvx {

class FillThread;
class GraphicsBus;
class MediaFrameSource;
class PictureStore;
struct DrawContext;

// The compositor: draws the layers it is given (the show's: graphics/show/ShowLayers.h),
// by their order, from a graphics state at a media-clock time into a picture
// of any size, and owns the drawing routines and caches every layer shares.
// Holds the live on-air state.
//
// Lock order: GraphicsBus::lock, then `lock` only to copy the state, then the
// draw lock for the drawing. Nothing takes them in another order.
class Renderer final {
public:
    // One open live edit; captures plain values only, so it runs on any thread.
    struct EditSpec {
        // Copies the edited graphic's look from `source` into `target`, nothing else.
        std::function<void(const GraphicsState &source, GraphicsState &target)> freeze;
        // Stages the edited graphic in a preview state (test fade, sample content).
        std::function<void(GraphicsState &state, std::optional<double> testStart)> show;
    };

    // The fields guarded by `lock`.
    struct Live {
        GraphicsState state;
        std::optional<EditSpec> edit;
        GraphicsState draft;
        std::optional<double> editTest;
        double editDuration = 0.5;
    };

    // Decoded images kept at most, by their bytes: a long image rotation
    // keeps the pictures it shows lately, not every picture it showed.
    static constexpr qint64 kImageCacheBytes = qint64(512) << 20;

    // Draws `layers` (the show's are graphics/show/ShowLayers.h's showLayers()).
    Renderer(MediaClock &clock, GraphicsLayers layers, qint64 imageCacheBytes = kImageCacheBytes);
    ~Renderer();
    Renderer(const Renderer &) = delete;
    Renderer &operator=(const Renderer &) = delete;

    MediaClock &clock() const { return clock_; }
    GraphicsBus &bus() { return *bus_; }

    // --- the live state -------------------------------------------------
    // A copy of the on-air state; `revision`, when given, gets its revision,
    // which moves with every change of the live fields and every image
    // decoded or reloaded: while it stays, layers still at the end of their
    // fades draw the same picture.
    GraphicsState snapshot(quint64 *revision = nullptr) const;

    // The edit-aware write: with no edit open the change goes into the state;
    // with one open it also goes into the edit's working copy, and the edited
    // look stays as it was on air until the edit is applied.
    template <typename Change>
    void write(Change &&change)
    {
        std::lock_guard guard(lock_);
        ++revision_;
        if (!live_.edit) {
            change(live_.state);
            return;
        }
        GraphicsState copy = live_.state;
        change(copy);
        change(live_.draft);
        if (live_.edit->freeze)
            live_.edit->freeze(live_.state, copy);
        live_.state = std::move(copy);
    }

    // Runs `f(Live &)` under the lock; for the live-edit operations.
    template <typename F>
    auto withLive(F &&f)
    {
        std::lock_guard guard(lock_);
        ++revision_;
        return f(live_);
    }
    // The same for reading: leaves the revision as it is.
    template <typename F>
    auto withLive(F &&f) const
    {
        std::lock_guard guard(lock_);
        return f(std::as_const(live_));
    }

    // --- live editing in the preview (graphics/renderer/RendererLiveEdit.cpp) -------
    // Opens an edit: the working copy starts as the on-air state, no test yet.
    void beginEdit(EditSpec edit, double duration);
    // The edited look goes on air (frozen from the working copy); the edit closes.
    void applyEdit();
    // The edit closes and the on-air state stays as it is (cancel, new show).
    void dropEdit();
    bool editOpen() const;
    // The staged graphic's test animation starts at media-clock `time`.
    void startEditTest(double time);
    // What is on air now, with the edited look and the edited graphic staged;
    // for the studio preview, from any thread. `revision`, when given, gets
    // the revision of that state.
    GraphicsState previewState(quint64 *revision = nullptr) const;
    // --- end of live editing ------------------------------------------------

    // --- drawing ------------------------------------------------------------
    // Composites `state` at media-clock `time` into the painter's device of
    // width x height. Does not clear: callers hand a transparent picture or a
    // prepared background. `wallTime` is what the clock shows (now when invalid).
    void draw(QPainter &painter, double width, double height, const GraphicsState &state, double time,
              const QDateTime &wallTime = {});
    // The same into a premultiplied ARGB image.
    void draw(QImage &image, const GraphicsState &state, double time, const QDateTime &wallTime = {});

    // Fills one device frame of the SDI output from the bus frame of its size:
    // 8-bit 4:2:2 (UYVY, BT.709 video range) when rowBytes is 2 x width, BGRA
    // otherwise (straight alpha when the state asks for it).
    void renderOutput(void *buffer, int width, int height, int rowBytes);

    // --- shared routines ------------------------------------------------------
    // A font for a stored name at a size in output pixels; cached, never evicted.
    QFont font(const QString &name, double size);
    // A typeset line of text in a font and colour; cached process-wide. A
    // text longer than a line can show in any picture is laid out only so
    // far, ending in "…" (ElidedText.h's shownText).
    std::shared_ptr<const TypesetLine> line(const QString &text, const QFont &font, const RGBA &color);
    std::shared_ptr<const TypesetLine> line(const QString &text, const QFont &font, const QColor &color);

    static QColor color(const RGBA &rgba);
    // Nothing for an empty rectangle; rounded when the clamped radius is above 0.5.
    static void fill(QPainter &painter, const QRectF &rect, const RGBA &color, double radius = 0);
    // Aspect fit, centred in the rectangle.
    static void drawImage(QPainter &painter, const QImage &image, const QRectF &rect);
    // The largest rectangle of the image's aspect centred in `rect`; empty
    // when either has no area.
    static QRectF aspectFit(const QSize &image, const QRectF &rect);
    // Whether every pixel is opaque. A picture with an alpha channel is
    // looked at once (the last few are remembered by their cache keys): a
    // still saved with alpha it does not use is then copied like a video
    // frame, and so are the layers' opaque pictures.
    bool opaque(const QImage &image) { return opaqueArea(image) == image.rect(); }
    // The part of the picture that is wholly opaque: all of it, or all but
    // its last column or row (a picture fitted to a place a fraction of a
    // pixel wide); empty otherwise.
    QRect opaqueArea(const QImage &image);

    // The decoded image of a file (premultiplied, longer side at most 3840,
    // orientation applied), kept by path; null when the file is missing or
    // cannot be decoded, which is reported once per path.
    QImage image(const QString &path);
    QImage image(const std::optional<QString> &path) { return path ? image(*path) : QImage(); }
    // The bytes of the decoded images kept now.
    qint64 imageCacheBytes() const { return images_.totalCost(); }

    // A cached picture of a costly, rarely changing part, drawn once by `draw`
    // on a transparent w x h image (sizes rounded up); null when a side is out
    // of 1...8192.
    QImage layerImage(const QString &key, QSizeF size, const std::function<void(QPainter &)> &draw);

    // --- text layouts --------------------------------------------------------
    // What a layer made of its texts (lines, sizes, widths: plain values, never
    // a typeset line, which belongs to the thread that shaped it), kept by
    // `key`, which names the layer and everything the layout depends on (256
    // kept). A live output's draw (a DecodeInBackground on its thread) never
    // makes one: on a miss `make` runs on the layout thread ("tavrixel.texto"),
    // outside every drawing lock, and the draw gets the layout last handed out
    // for `slot` until it is ready (none before the first); a newer request
    // for a slot replaces one not yet started. Any other draw makes it at once.
    // `make` runs on another thread: it holds copies, never the draw's state.
    template <typename Layout, typename Make>
    std::shared_ptr<const Layout> textLayout(const QString &slot, const QString &key, Make make)
    {
        return std::static_pointer_cast<const Layout>(
            anyTextLayout(slot, key, [make = std::move(make)]() -> std::shared_ptr<const void> {
                return std::make_shared<const Layout>(make());
            }));
    }
    // Waits for the layouts asked of the layout thread so far.
    void waitForTextLayouts();

    // The glass card the football and church graphics stand on; nothing
    // for a card 1 pixel or less wide or high, or at alpha 0.001 or less.
    struct GlassGlow {
        RGBA color;     // its alpha is replaced by min(amount, 1)
        double amount;  // taken in hundredths; 0 or less is no glow
    };
    void glass(QPainter &painter, const QRectF &rect, double radius, const RGBA &tint, double k,
               double alpha, bool shadow);
    void glass(QPainter &painter, const QRectF &rect, double radius, const RGBA &tint, double k,
               double alpha, std::optional<GlassGlow> glow, bool shadow);
    // A full-frame background image (aspect fill, dimmed by black at `dim`).
    QImage filledBackground(const std::optional<QString> &path, double width, double height, double dim);

    // A setting now points at a newly chosen image file: decodes it again on
    // the calling thread, replacing the cached picture (dropping it when the
    // file cannot be read), and rebuilds every layer image on the next frame.
    // Call it before the setting is published, never from a live output.
    void reloadImage(const QString &path);

    // While one lives on a thread, an image not decoded yet is decoded on a
    // background thread and drawn as absent until it is ready: the live
    // outputs' renders never wait for a file.
    class DecodeInBackground {
    public:
        DecodeInBackground();
        ~DecodeInBackground();
        DecodeInBackground(const DecodeInBackground &) = delete;
        DecodeInBackground &operator=(const DecodeInBackground &) = delete;

    private:
        bool previous_;
    };
    // Waits for the background decodes asked for so far.
    void waitForDecodes();

    // Told once per path when an image cannot be read (path, reason).
    void setImageProblemHandler(std::function<void(const QString &, const QString &)> handler);

    // Sources of the media and web-source layers; the media one not owned.
    void setMediaSource(MediaFrameSource *source);
    MediaFrameSource *mediaSource() const;
    void setWebFrames(std::shared_ptr<PictureStore> store);
    std::shared_ptr<PictureStore> webFrames() const;

    // Caches of typeset lines (6000, one cache per drawing thread) and layer
    // images (160, 320 MiB, process-wide).
    static LineCache &lineCache();
    static ImageCache &layerCache();
    // Glass cards drawn afresh (blurred) so far, process-wide.
    static quint64 glassRenders();
    // Characters this renderer's draws have laid out afresh (typeset lines
    // not found in their cache) so far: what new texts cost the pictures.
    quint64 charactersLaidOutInDraws() const { return drawnCharacters_; }

private:
    using AnyLayout = std::shared_ptr<const void>;
    AnyLayout anyTextLayout(const QString &slot, const QString &key, std::function<AnyLayout()> make);
    void layOutLater(const QString &slot, const QString &key, std::function<AnyLayout()> make);
    struct TextLayouts;

    void drawLayers(DrawContext &dc, const GraphicsState &state);
    void reportImageProblem(const QString &path, const QString &reason);
    struct Unreadable {
        qint64 size = -1;
        qint64 modified = 0;
    };
    QImage decodeImage(const QString &path, const Unreadable &signature);
    static bool decodesInBackgroundHere();
    void decodeLater(const QString &path, const Unreadable &signature);

    MediaClock &clock_;
    // By rising order; never changed, so a draw reads it with no lock.
    const GraphicsLayers layers_;

    mutable std::mutex lock_;
    Live live_;
    // Moved under `lock_` for the live fields; atomic for the decodes, which
    // move it with no lock.
    std::atomic<quint64> revision_{0};

    std::mutex drawLock_;
    std::atomic<quint64> drawnCharacters_{0};
    // Every draw runs on it, under the draw lock: Qt keeps its fills there.
    std::unique_ptr<FillThread> fills_;

    std::mutex cacheLock_;
    QHash<QString, QFont> fonts_;
    ImageCache images_; // its own lock
    // What failed, until the file changes.
    QHash<QString, Unreadable> unreadable_;
    // Asked of the background decoder, not done yet.
    QSet<QString> decoding_;
    QSet<QString> reported_;
    std::function<void(const QString &, const QString &)> imageProblem_;
    // The last pictures looked at (by cache key), and whether each was opaque.
    struct OpaqueSeen {
        qint64 key = 0;
        QRect area;
    };
    std::array<OpaqueSeen, 8> opaqueSeen_{};
    size_t opaqueNext_ = 0;

    mutable std::mutex sourceLock_;
    MediaFrameSource *mediaSource_ = nullptr;
    std::shared_ptr<PictureStore> webFrames_;

    std::unique_ptr<GraphicsBus> bus_;
    // Last: it finishes its decodes before anything they touch goes.
    QThreadPool decoder_;
    // Later still: its thread ends first, its layouts using the fonts and caches above.
    std::unique_ptr<TextLayouts> layouts_;
};

} // namespace tvx
