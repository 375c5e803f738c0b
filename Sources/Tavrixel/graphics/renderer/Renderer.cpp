/*
 * Draws a frame's layers in order onto a painter, hands finished frames to an output buffer, and
 * keeps the fonts, shaped lines, decoded images and layer pictures the layers ask for. draw()
 * holds one lock for the whole frame and passes the layers a context through which they call back
 * for image(), line(), glass() and text layouts. On a thread that asked for background work, a
 * cache miss gives an empty or earlier result and queues the real work. When that succeeds the
 * result is cached and revision_ rises, which tells the previews to draw again.
 */
#include "graphics/renderer/Renderer.h"

#include "core/FileError.h"
#include "core/PoolThread.h"
#include "core/SerialWorker.h"
#include "graphics/Blur.h"
#include "graphics/FadedCopy.h"
#include "graphics/FillThread.h"
#include "graphics/FontResolver.h"
#include "graphics/MediaFrameSource.h"
#include "graphics/OutputConversion.h"
#include "graphics/PictureStore.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/GraphicsBus.h"
#include "graphics/renderer/SafeArea.h"

#include <QColorSpace>
#include <QDebug>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <pthread.h>

namespace tvx {

namespace {

// QImageReader's own texts are English.
QString imageReadProblem(const QString &path, QImageReader::ImageReaderError error)
{
    // Taken before QFileInfo touches the disk, since that call can overwrite the errno left by the
    // failed read.
    const int err = errno;
    if (QFileInfo(path).isDir())
        return fileerror::text(fileerror::Kind::isFolder);
    switch (error) {
    case QImageReader::FileNotFoundError:
    case QImageReader::DeviceError: return fileerror::reason(path, fileerror::Access::read, err);
    case QImageReader::UnsupportedFormatError: return QStringLiteral("formato de imagem não reconhecido");
    case QImageReader::InvalidDataError: return QStringLiteral("a imagem está danificada");
    default: return QStringLiteral("a imagem não pôde ser lida");
    }
}

// Longest side of a decoded picture, in pixels: 7680×4320 is kept as 3840×2160.
constexpr int maxImageSide = 3840;

// Counts glass cards actually painted, whether into a cached picture or straight onto the frame; a
// cache hit does not count.
std::atomic<quint64> glassRenderCount{0};
// Characters laid out into typeset lines on this thread.
thread_local quint64 charactersLaidOutHere = 0;
// Longest side layerImage() accepts. A full 8192×8192 picture takes 256 MiB at four bytes a pixel,
// which still fits the budget of layerCache().
constexpr int maxLayerSide = 8192;

// Text is laid out for a 72-dpi device, so a font's point size is its size in
// output pixels whatever device the line is later drawn on.
const QImage &layoutDevice()
{
    // Allocated once and left undestroyed, so a thread still laying out text while the program
    // exits does not meet a dead device.
    static const QImage &device = *new QImage([] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 2835 dots per metre × 0.0254 is 72.009 dots per inch, the nearest whole setting to 72.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }());
    return device;
}

// The shortest decimal form of a number, always with a fractional part
// (640 → "640.0"), as layer-image keys spell their sizes and colours.
QString keyNumber(double value)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Falls back to Qt's spelling if the buffer is too short.
    if (ec != std::errc())
        return QString::number(value);
    QString text = QString::fromLatin1(buffer, end - buffer);
    // Exponent forms stay as they are: 100000 comes out as "1e+05" and gets no ".0" behind it.
    if (!text.contains('.') && !text.contains('e') && !text.contains("inf") && !text.contains("nan"))
        text += ".0";
    return text;
}

// The size with its longer side brought down to the largest decoded side.
QSize withinMaxSide(QSize size)
{
    // 6000×4000 gives f = 0.64 and so 3840×2560. A smaller picture would be enlarged, so callers
    // check the size first. The floor of 1 keeps a very thin picture from vanishing: 10000×1 would
    // otherwise round to a height of 0.
    const double f = double(maxImageSide) / std::max(size.width(), size.height());
    return QSize(std::max(1, int(std::lround(size.width() * f))), std::max(1, int(std::lround(size.height() * f))));
}

void prepare(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

GraphicsLayers byOrder(GraphicsLayers layers)
{
    // Stable, so layers with the same order() keep the order in which they were passed in.
    std::stable_sort(layers.begin(), layers.end(), [](const auto &a, const auto &b) { return a->order() < b->order(); });
    return layers;
}

// The shade under a glass card: a drop shadow, or a glow around it.
struct CardShade {
    double dy = 0;
    double blur = 0;
    QColor color;
};

// A glow takes the place of the shadow when both are asked for. At k = 1 an amount of 0.5 gives a
// blur of 23 and an opacity of 0.5; above 1 the blur keeps growing while the opacity stays at 1.
std::optional<CardShade> cardShade(double k, bool shadow, const std::optional<Renderer::GlassGlow> &glow)
{
    if (glow)
        return CardShade{0, 46 * k * glow->amount,
                         Renderer::color(RGBA{glow->color.r, glow->color.g, glow->color.b, std::min(glow->amount, 1.0)})};
    if (shadow)
        return CardShade{10 * k, 32 * k, QColor::fromRgbF(0, 0, 0, 0.45f)};
    return std::nullopt;
}

void drawGlassCard(QPainter &p, const QRectF &card, double radius, const RGBA &tint, double k,
                   const std::optional<CardShade> &shade)
{
    // A radius cannot exceed half the shorter side: a 100×40 card asked for 30 gets 20.
    const double r = std::min({radius, card.width() / 2, card.height() / 2});
    QPainterPath path;
    if (r > 0)
        path.addRoundedRect(card, r, r);
    else
        path.addRect(card);

    if (shade) {
        // Drawn on its own picture, blurred, then laid under the body.
        const QRect area = p.device() ? QRect(0, 0, p.device()->width(), p.device()->height()) : QRect();
        if (!area.isEmpty()) {
            // As large as the whole device rather than the card, so the painter's own transform
            // can be reused and the blur has room to spread.
            QImage under(area.size(), QImage::Format_ARGB32_Premultiplied);
            under.fill(Qt::transparent);
            {
                QPainter sp(&under);
                prepare(sp);
                sp.setTransform(p.transform());
                // Applied after the copied transform, so the offset scales with the card.
                sp.translate(0, shade->dy);
                sp.fillPath(path, shade->color);
            }
            blurImage(under, shade->blur / 2);
            p.save();
            // The picture is already in device pixels; leaving the transform on would apply it
            // twice.
            p.resetTransform();
            p.drawImage(0, 0, under);
            p.restore();
        }
    }
    p.fillPath(path, Renderer::color(tint));

    p.save();
    // Holds the sheen and the top highlight inside the rounded corners, and intersects so that a
    // clip set by the caller still counts.
    p.setClipPath(path, Qt::IntersectClip);
    // White fades from 20 % at the top to nothing at 55 % of the height, then black deepens to 18
    // % at the bottom edge.
    QLinearGradient sheen(card.topLeft(), card.bottomLeft());
    sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.2f));
    sheen.setColorAt(0.45, QColor::fromRgbF(1, 1, 1, 0.04f));
    sheen.setColorAt(0.55, QColor::fromRgbF(1, 1, 1, 0));
    sheen.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.18f));
    p.fillRect(card, sheen);
    p.fillRect(QRectF(card.left(), card.top(), card.width(), std::max(1.5 * k, 1.0)),
               QColor::fromRgbF(1, 1, 1, 0.4f));
    p.restore();

    // Stroked after the restore: the pen straddles the outline, and the clip to the path would cut
    // off its outer half.
    QPen rim(QColor::fromRgbF(1, 1, 1, 0.22f));
    rim.setWidthF(std::max(1.3 * k, 1.0));
    p.strokePath(path, rim);
}

} // namespace

// Layouts made by key, plus the last one each slot showed, so a slot whose text changes can go on
// showing the old layout until the new one is ready. A slot has at most one waiting request, and a
// newer one replaces it.
struct Renderer::TextLayouts {
    struct Request {
        QString key;
        std::function<AnyLayout()> make;
    };
    std::mutex lock;
    // Bounded by 256 entries alone; the byte limit is out of reach.
    LruCache<AnyLayout> made{256, std::numeric_limits<qint64>::max()};  // its own lock
    QHash<QString, AnyLayout> lastBySlot;  // guarded by lock
    QHash<QString, Request> waiting;       // by slot, guarded by lock
    QSet<QString> asked;                   // keys waiting or being made, guarded by lock
    std::unique_ptr<SerialWorker> worker;  // made on the first request, guarded by lock

    // Clearing the requests first lets jobs still queued find nothing to do. The worker is moved
    // out and ended after the guard is gone, because a running job takes the same lock, and ending
    // it here in the body means the maps and the cache still exist for that job.
    ~TextLayouts()
    {
        std::unique_ptr<SerialWorker> ending;
        {
            std::lock_guard guard(lock);
            waiting.clear();
            ending = std::move(worker);
        }
    }
};

// Sorts the layers once, which drawLayers() relies on. The decoded images are bounded by bytes
// alone, with no practical limit on their number.
Renderer::Renderer(MediaClock &clock, GraphicsLayers layers, qint64 imageCacheBytes)
    : clock_(clock), layers_(byOrder(std::move(layers))), fills_(std::make_unique<FillThread>()),
      images_(std::numeric_limits<qsizetype>::max(), imageCacheBytes),
      bus_(std::make_unique<GraphicsBus>(*this, clock)), layouts_(std::make_unique<TextLayouts>())
{
    // One thread, so background decodes run one after another.
    decoder_.setMaxThreadCount(1);
}

// Defined here, where the types behind the unique pointers are complete.
Renderer::~Renderer() = default;

// --- text layouts ------------------------------------------------------------

Renderer::AnyLayout Renderer::anyTextLayout(const QString &slot, const QString &key, std::function<AnyLayout()> make)
{
    // A finished layout for the key is returned and becomes the slot's latest. On a miss the
    // thread's background flag decides: without it the layout is made on the spot, with it the
    // work is queued and the slot's previous layout is returned.
    TextLayouts &t = *layouts_;
    if (std::optional<AnyLayout> found = t.made.find(key)) {
        std::lock_guard guard(t.lock);
        t.lastBySlot.insert(slot, *found);
        return *found;
    }
    if (!decodesInBackgroundHere()) {
        AnyLayout made = make();
        t.made.insert(key, made);
        std::lock_guard guard(t.lock);
        t.lastBySlot.insert(slot, made);
        return made;
    }
    // Must come before the guard below, since it takes the same non-recursive lock.
    layOutLater(slot, key, std::move(make));
    std::lock_guard guard(t.lock);
    // The earlier text's layout, or an empty AnyLayout when the slot has not had one yet.
    return t.lastBySlot.value(slot);
}

void Renderer::layOutLater(const QString &slot, const QString &key, std::function<AnyLayout()> make)
{
    TextLayouts &t = *layouts_;
    std::lock_guard guard(t.lock);
    // Frames that keep asking for the same key queue it once. Another slot wanting that key waits
    // for the same work and finds the result in `made`.
    if (t.asked.contains(key))
        return;
    // The replaced request will not be made, so its key must be forgotten or a later call for it
    // would be turned away. If a slot asks for A, B and C while the worker is busy, only C is laid
    // out.
    if (auto it = t.waiting.find(slot); it != t.waiting.end())
        t.asked.remove(it->key);
    t.waiting.insert(slot, TextLayouts::Request{key, std::move(make)});
    t.asked.insert(key);
    if (!t.worker)
        t.worker = std::make_unique<SerialWorker>(QStringLiteral("tavrixel.texto"));
    // The job carries the slot, not the request, and takes whatever waits there when it runs.
    // After replacements there are more jobs than requests, and the surplus ones return without
    // work.
    t.worker->post([this, &t, slot] {
        std::optional<TextLayouts::Request> request;
        {
            std::lock_guard guard(t.lock);
            if (auto it = t.waiting.find(slot); it != t.waiting.end()) {
                request = std::move(*it);
                t.waiting.erase(it);
            }
        }
        if (!request)
            return;
        // Runs without the lock, so draws can go on reading the slots during a long layout.
        AnyLayout made = request->make();
        // Stored before the key leaves `asked`; the other way round, a draw in between would find
        // it in neither place and queue it again.
        t.made.insert(request->key, std::move(made));
        {
            std::lock_guard guard(t.lock);
            t.asked.remove(request->key);
        }
        // The previews draw again with it.
        ++revision_;
    });
}

// The pointer is read under the lock but the wait happens outside it, because the jobs waited for
// need that lock. Without a worker nothing was ever queued, and the call returns at once.
void Renderer::waitForTextLayouts()
{
    SerialWorker *worker = nullptr;
    {
        std::lock_guard guard(layouts_->lock);
        worker = layouts_->worker.get();
    }
    if (worker)
        worker->waitIdle();
}

GraphicsState Renderer::snapshot(quint64 *revision) const
{
    // Covers the state, but not the revision alone: finished decodes and layouts raise that
    // without this lock, so it can move on right after it is read.
    std::lock_guard guard(lock_);
    if (revision)
        *revision = revision_.load();
    return live_.state;
}

// --- drawing ---------------------------------------------------------------

void Renderer::draw(QPainter &painter, double width, double height, const GraphicsState &state, double time,
                    const QDateTime &wallTime)
{
    // Held for the whole frame, so a second caller waits until the first has finished drawing.
    std::lock_guard guard(drawLock_);
    // The flag is thread-local and the closure may run on another thread, so it is read here and
    // raised again inside.
    const bool decodeInBackground = decodesInBackgroundHere();
    fills_->run([&] {
        std::optional<DecodeInBackground> decodeLater;
        if (decodeInBackground)
            decodeLater.emplace();
        painter.save();
        prepare(painter);
        // The fourth value is the scale from a 1080-line design to this output: 720 lines give
        // 0.667.
        DrawContext dc{painter,
                       width,
                       height,
                       height / 1080.0,
                       time,
                       wallTime.isValid() ? wallTime : QDateTime::currentDateTime(),
                       *this,
                       safeArea(state, width, height, time),
                       clearPicture(state, width, height, time),
                       crawlBand(state, width, height, time)};
        // The counter is thread-local, so both readings have to be taken inside the closure. Text
        // shaped by the layout worker is not included.
        const quint64 laidOutBefore = charactersLaidOutHere;
        drawLayers(dc, state);
        drawnCharacters_ += charactersLaidOutHere - laidOutBefore;
        painter.restore();
    });
}

void Renderer::draw(QImage &image, const GraphicsState &state, double time, const QDateTime &wallTime)
{
    QPainter painter(&image);
    // A null image gives an inactive painter, and nothing is drawn.
    if (painter.isActive())
        draw(painter, image.width(), image.height(), state, time, wallTime);
}

void Renderer::drawLayers(DrawContext &dc, const GraphicsState &state)
{
    // Each with the painter restored afterwards, so no layer leaks its
    // opacity, clip or transform into the next.
    for (const auto &layer : layers_) {
        dc.painter.save();
        layer->draw(dc, state);
        dc.painter.restore();
    }
}

// --- output ---------------------------------------------------------------

void Renderer::renderOutput(void *buffer, int width, int height, int rowBytes)
{
    if (!buffer || width < 1 || height < 1 || rowBytes < 1)
        return;
    auto *dst = static_cast<uchar *>(buffer);
    // The row length alone picks the format. At 1920 pixels, 3840 bytes mean UYVY; a length other
    // than exactly twice the width is handled as four-byte BGRA.
    const bool yuv = rowBytes == 2 * width;
    const auto frame = bus_->frame(width, height);
    if (!frame) {
        // Zero bytes in 4:2:2 would show green; the empty picture is video black.
        if (yuv)
            conversion::fillUyvyBlack(dst, rowBytes, width, height);
        else
            std::memset(dst, 0, size_t(rowBytes) * size_t(height));
        return;
    }
    if (yuv) {
        conversion::bgraToUyvy(frame->bits(), frame->bytesPerLine(), dst, rowBytes, width, height);
        return;
    }
    // Equal row lengths allow one block copy; otherwise the rows are copied one by one to respect
    // both strides.
    if (frame->bytesPerLine() == rowBytes)
        std::memcpy(dst, frame->bits(), size_t(rowBytes) * size_t(height));
    else
        conversion::copyRows(frame->bits(), frame->bytesPerLine(), dst, rowBytes, height);
    bool premultiplied = true;
    {
        std::lock_guard guard(lock_);
        premultiplied = live_.state.premultipliedOutput;
    }
    // Done in the destination, so the frame from the bus stays premultiplied. The smaller count
    // keeps the conversion inside a short row: 400 bytes with a width of 120 converts 100 pixels.
    if (!premultiplied)
        conversion::unpremultiply(dst, rowBytes, std::min(width, rowBytes / 4), height);
}

// --- shared routines --------------------------------------------------------

QFont Renderer::font(const QString &name, double size)
{
    // Sizes are keyed in tenths, so 24.0 and 24.04 share one resolved face and differ only in the
    // exact size set at the end. That size must be above zero, because Qt refuses a point size of
    // zero or less.
    const QString key = name + '|' + QString::number(qRound64(size * 10));
    QFont made;
    bool cached = false;
    {
        std::lock_guard guard(cacheLock_);
        auto it = fonts_.constFind(key);
        if ((cached = it != fonts_.constEnd()))
            made = *it;
    }
    if (!cached) {
        // Resolving may read the font files: never under the cache lock, which
        // every draw and image look-up takes.
        made = FontResolver::font(name, size);
        // Two threads that miss together both resolve the face, and the later insert replaces the
        // earlier.
        std::lock_guard guard(cacheLock_);
        fonts_.insert(key, made);
    }
    // The cache holds one face per tenth; the size itself stays exact so a
    // line measures the same in design units at every output size.
    made.setPointSizeF(size > 0 ? size : 0.01);
    return made;
}

std::shared_ptr<const TypesetLine> Renderer::line(const QString &text, const QFont &font, const RGBA &rgba)
{
    return line(text, font, color(rgba));
}

// Shapes one unwrapped line and caches it for this thread. The key is built from the shortened
// text, so long texts that agree in the part shown share one line.
std::shared_ptr<const TypesetLine> Renderer::line(const QString &whole, const QFont &font, const QColor &color)
{
    // A text longer than any picture shows is laid out only as far as it can show.
    const QString text = withFewMarks(shownText(whole, shownCharacters(font.pointSizeF())));
    float r, g, b, a;
    color.getRgbF(&r, &g, &b, &a);
    // The colour belongs in the key because the line carries it for drawing. Sizes are told apart
    // to a hundredth of a point and colour channels to a thousandth.
    const QString key = font.family() + '-' + QString::number(font.weight()) + (font.italic() ? "i" : "") + '|'
        + QString::number(qRound64(font.pointSizeF() * 100)) + '|' + QString::number(qRound(r * 1000)) + ','
        + QString::number(qRound(g * 1000)) + ',' + QString::number(qRound(b * 1000)) + ','
        + QString::number(qRound(a * 1000)) + '|' + text;
    if (auto found = lineCache().find(key))
        return *found;

    charactersLaidOutHere += quint64(text.size());
    auto made = std::make_shared<TypesetLine>();
    made->color = color;
    // Glyphs are laid out at a whole pixel size (the font engine rounds the
    // size anyway) and scaled to the size asked, so widths grow exactly with
    // the size and a 720-line frame is the 1080-line frame scaled down.
    const double asked = font.pointSizeF();
    // Asked 26.67, the line is laid out at 27 with a scale of 0.988. The floor of 1 keeps a tiny
    // size from rounding to zero: 0.4 is laid out at 1 with a scale of 0.4.
    const double laid = std::max(1.0, std::round(asked));
    made->scale = asked / laid;
    QFont laidFont(font);
    laidFont.setPointSizeF(laid);
    QTextLayout layout(text, laidFont, &layoutDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Makes naturalTextWidth() count spaces at the end, so the measured width covers the text
    // exactly as given.
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    if (textLine.isValid()) {
        textLine.setLineWidth(1e7);
        textLine.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    if (textLine.isValid() && !text.isEmpty()) {
        // The runs stay in units of the laid-out size and are scaled in draw(), while ascent,
        // descent and width are stored already scaled. This offset is therefore the unscaled
        // ascent.
        const double top = textLine.ascent();
        made->ascent = top * made->scale;
        made->descent = textLine.descent() * made->scale;
        made->width = textLine.naturalTextWidth() * made->scale;
        made->runs = textLine.glyphRuns();
        // Glyph positions are relative to the line's top; move the baseline to 0.
        for (QGlyphRun &run : made->runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF &pt : positions)
                pt.ry() -= top;
            run.setPositions(positions);
        }
    } else {
        // Empty text still gets the font's ascent and descent, so a box built from them keeps its
        // height. It has no runs, and draw() returns early.
        const QFontMetricsF metrics(laidFont, &layoutDevice());
        made->ascent = metrics.ascent() * made->scale;
        made->descent = metrics.descent() * made->scale;
    }
    std::shared_ptr<const TypesetLine> result = std::move(made);
    lineCache().insert(key, result);
    return result;
}

void TypesetLine::draw(QPainter &painter, double x, double baseline) const
{
    if (runs.isEmpty())
        return;
    // The pen stays set after the call; only the transform is put back.
    painter.setPen(color);
    // A whole asked size is laid out at that very size, so the quotient is exactly 1 and the
    // transform can be left alone.
    if (scale == 1) {
        for (const QGlyphRun &run : runs)
            painter.drawGlyphRun(QPointF(x, baseline), run);
        return;
    }
    const QTransform before = painter.transform();
    // Moved before scaling, so x and the baseline remain in the caller's units.
    painter.translate(x, baseline);
    painter.scale(scale, scale);
    for (const QGlyphRun &run : runs)
        painter.drawGlyphRun(QPointF(0, 0), run);
    painter.setTransform(before);
}

QColor Renderer::color(const RGBA &c)
{
    // Out-of-range channels are clamped, so 1.7 becomes 1. NaN and both infinities become 0, which
    // for alpha means fully transparent.
    auto unit = [](double v) { return float(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0); };
    return QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b), unit(c.a));
}

void Renderer::fill(QPainter &painter, const QRectF &rect, const RGBA &rgba, double radius)
{
    // Written as negations so that NaN sizes are turned away too.
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return;
    // A 60×8 bar asked for a radius of 10 gets 4. Corners of half a pixel or less are drawn as a
    // plain rectangle.
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (r > 0.5) {
        QPainterPath path;
        path.addRoundedRect(rect, r, r);
        painter.fillPath(path, color(rgba));
    } else {
        painter.fillRect(rect, color(rgba));
    }
}

// Largest centred rectangle with the image's proportions. 1920×1080 in 800×800 fits by width as
// 800×450, 175 down; 1000×2000 in 800×400 would be 1600 high, so it fits by height as 200×400, 300
// across. An empty image or rectangle gives an empty result.
QRectF Renderer::aspectFit(const QSize &image, const QRectF &rect)
{
    if (image.width() < 1 || image.height() < 1 || !(rect.width() > 0) || !(rect.height() > 0))
        return {};
    const double aspect = double(image.width()) / image.height();
    double w = rect.width();
    double h = w / aspect;
    if (h > rect.height()) {
        h = rect.height();
        w = aspect * h;
    }
    return QRectF(rect.center().x() - w / 2, rect.center().y() - h / 2, w, h);
}

// Finds the part of a picture known to be fully opaque: all of it, or all but the last column, the
// last row or both. Translucency elsewhere gives an empty area.
QRect Renderer::opaqueArea(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.rect();
    // The scan below needs alpha in the top byte of a 32-bit pixel; other formats with alpha
    // report no opaque area.
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32)
        return {};
    // Copies sharing the same pixels share this key, and it changes when the pixels are modified,
    // so a remembered area stays true for its key.
    const qint64 key = image.cacheKey();
    {
        std::lock_guard guard(cacheLock_);
        for (const OpaqueSeen &seen : opaqueSeen_)
            if (seen.key == key)
                return seen.area;
    }
    // Alphas ANDed over the inside, the last column, the last row and the
    // corner they share.
    const int w = image.width();
    const int h = image.height();
    // Starting from alpha bits only, each AND keeps the top byte at 0xff just as long as every
    // pixel seen had alpha 255. Once the inside fails, the loop may stop with the row and column
    // half read, because every non-empty result below requires an opaque inside.
    quint32 inside = 0xff000000u, column = 0xff000000u, row = 0xff000000u;
    for (int y = 0; y < h && inside >= 0xff000000u; ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        quint32 alphas = 0xff000000u;
        for (int x = 0; x + 1 < w; ++x)
            alphas &= line[x];
        (y + 1 < h ? inside : row) &= alphas;
        // The shared corner counts for the column and not for the row. With only that corner
        // translucent, a 100×50 picture gives 99×50.
        column &= line[w - 1];
    }
    const bool insideOpaque = inside >= 0xff000000u;
    const bool rowOpaque = row >= 0xff000000u;
    const bool columnOpaque = column >= 0xff000000u;
    QRect area;
    if (insideOpaque && rowOpaque && columnOpaque)
        area = image.rect();
    else if (insideOpaque && rowOpaque)
        area = QRect(0, 0, w - 1, h);
    else if (insideOpaque && columnOpaque)
        area = QRect(0, 0, w, h - 1);
    else if (insideOpaque)
        area = QRect(0, 0, w - 1, h - 1);
    std::lock_guard guard(cacheLock_);
    // A ring that overwrites the oldest entry. Empty results are kept too, so a translucent
    // picture is not scanned again while it is remembered.
    opaqueSeen_[opaqueNext_] = {key, area};
    opaqueNext_ = (opaqueNext_ + 1) % opaqueSeen_.size();
    return area;
}

void Renderer::drawImage(QPainter &painter, const QImage &image, const QRectF &rect)
{
    const QRectF target = aspectFit(image.size(), rect);
    if (target.isEmpty())
        return;
    // At its own size on whole pixels (a full-screen programme picture) it
    // is a copy, faded or not.
    const QPointF at(std::round(target.left()), std::round(target.top()));
    if (target.size() == QSizeF(image.size()) && at == target.topLeft())
        drawUnscaled(painter, at, image);
    else
        painter.drawImage(target, image);
}

namespace {
// Raised by DecodeInBackground for its scope on one thread, so draws on other threads still wait
// for their pictures and layouts.
thread_local bool decodeInBackgroundHere = false;
} // namespace

bool Renderer::decodesInBackgroundHere()
{
    return decodeInBackgroundHere;
}

// Tries the cache, then the record of failed files, and only then decodes. On a thread with
// background decoding the picture is queued and a null image returned for now; elsewhere the
// caller waits for the decode.
QImage Renderer::image(const QString &path)
{
    const bool decodeInBackground = decodeInBackgroundHere;
    if (path.isEmpty())
        return {};
    if (std::optional<QImage> cached = images_.find(path))
        return *cached;
    // A file that failed stays failed until it changes on disk, so a bad
    // file costs one look at its size and date per frame, not a decode.
    const QFileInfo info(path);
    // A missing file is recorded as size -1, so its appearing later counts as a change and it is
    // tried again.
    const Unreadable signature{info.exists() ? info.size() : -1,
                               info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0};
    {
        std::lock_guard guard(cacheLock_);
        auto it = unreadable_.constFind(path);
        if (it != unreadable_.constEnd() && it->size == signature.size && it->modified == signature.modified)
            return {};
    }
    // A missing file skips the queue: decodeImage() records that failure without reading anything.
    if (decodeInBackground && signature.size >= 0) {
        decodeLater(path, signature);
        return {};
    }
    return decodeImage(path, signature);
}

// Keeps the former value rather than assuming false, so nested scopes end correctly.
Renderer::DecodeInBackground::DecodeInBackground() : previous_(std::exchange(decodeInBackgroundHere, true)) {}

Renderer::DecodeInBackground::~DecodeInBackground()
{
    decodeInBackgroundHere = previous_;
}

void Renderer::decodeLater(const QString &path, const Unreadable &signature)
{
    {
        std::lock_guard guard(cacheLock_);
        // Every frame asks again while the picture is absent; this keeps it to one decode per path
        // at a time.
        if (decoding_.contains(path))
            return;
        decoding_.insert(path);
    }
    startOnPool(decoder_, [this, path, signature] {
        // Linux allows 15 characters in a thread name; this one has 14.
        pthread_setname_np(pthread_self(), "tavrixel.image");
        // On success the picture is in the cache before the path leaves `decoding_`, so a draw in
        // between does not queue it twice.
        const QImage decoded = decodeImage(path, signature);
        {
            std::lock_guard guard(cacheLock_);
            decoding_.remove(path);
        }
        // Layer pictures drawn while it was absent are drawn again with it.
        if (!decoded.isNull()) {
            layerCache().clear();
            ++revision_;
        }
    });
}

void Renderer::waitForDecodes()
{
    decoder_.waitForDone();
}

// Reads, shrinks and converts a picture, then caches it and clears an earlier failure. The
// signature was taken before reading, so a file that changes during a failed read no longer
// matches the record and is tried again.
QImage Renderer::decodeImage(const QString &path, const Unreadable &signature)
{
    // The lock is released before the report, which takes it itself.
    auto failed = [&](const QString &reason) {
        {
            std::lock_guard guard(cacheLock_);
            unreadable_.insert(path, signature);
        }
        reportImageProblem(path, reason);
        return QImage();
    };
    if (signature.size < 0)
        return failed(fileerror::text(fileerror::Kind::missing));

    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scales during the read where the size is known beforehand. That size is from before the
    // automatic rotation, but only the longer side is tested, so a quarter turn makes no
    // difference.
    if (size.isValid() && std::max(size.width(), size.height()) > maxImageSide)
        reader.setScaledSize(withinMaxSide(size));
    QImage decoded = reader.read();
    if (decoded.isNull())
        return failed(imageReadProblem(path, reader.error()));
    // Catches pictures whose size the reader could not tell in advance.
    if (std::max(decoded.width(), decoded.height()) > maxImageSide)
        decoded = decoded.scaled(withinMaxSide(decoded.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Pictures without a colour space keep their values as they are.
    if (decoded.colorSpace().isValid() && decoded.colorSpace() != QColorSpace(QColorSpace::SRgb))
        decoded.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    decoded.convertTo(QImage::Format_ARGB32_Premultiplied);

    images_.insert(path, decoded, decoded.sizeInBytes());
    std::lock_guard guard(cacheLock_);
    unreadable_.remove(path);
    return decoded;
}

// Reports each path once until reloadImage() clears it. The handler is copied and called without
// the lock, so it may itself call functions here that take that lock.
void Renderer::reportImageProblem(const QString &path, const QString &reason)
{
    std::function<void(const QString &, const QString &)> handler;
    {
        std::lock_guard guard(cacheLock_);
        if (reported_.contains(path))
            return;
        reported_.insert(path);
        handler = imageProblem_;
    }
    if (handler)
        handler(path, reason);
    else
        qWarning().noquote() << "Imagem não pôde ser lida:" << path << "-" << reason;
}

// The handler runs on whichever thread decoded the picture, including the decoder's pool thread.
void Renderer::setImageProblemHandler(std::function<void(const QString &, const QString &)> handler)
{
    std::lock_guard guard(cacheLock_);
    imageProblem_ = std::move(handler);
}

void Renderer::reloadImage(const QString &path)
{
    // Read outside every lock; the picture on air stays drawn until the new
    // one replaces it, so no frame shows it missing meanwhile.
    {
        std::lock_guard guard(cacheLock_);
        // Lets a file that is still bad be reported afresh after the reload.
        reported_.remove(path);
    }
    const QFileInfo info(path);
    const Unreadable signature{info.exists() ? info.size() : -1,
                               info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0};
    // Success has already replaced the cached picture; only a failed read takes the old one away.
    if (decodeImage(path, signature).isNull())
        images_.remove(path);
    // Layer pictures are keyed by path, not by content, so those made from the old picture would
    // otherwise still be found.
    layerCache().clear();
    ++revision_;
}

// Returns the cached picture for the key and size, or draws it once. The key has to spell out
// everything `draw` depends on apart from the size, or one look would be returned for another.
// Sizes round up, so 100.2×50 becomes 101×50.
QImage Renderer::layerImage(const QString &key, QSizeF size, const std::function<void(QPainter &)> &draw)
{
    const double cw = std::ceil(size.width());
    const double ch = std::ceil(size.height());
    // Refuses empty, NaN and oversized requests with a null picture, which callers must handle.
    if (!(cw >= 1) || !(ch >= 1) || cw > maxLayerSide || ch > maxLayerSide)
        return {};
    const int w = int(cw);
    const int h = int(ch);
    const QString fullKey = QString::number(w) + 'x' + QString::number(h) + '|' + key;
    if (auto found = layerCache().find(fullKey))
        return *found;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    {
        // The painter ends with this block, before the picture is shared through the cache.
        QPainter painter(&image);
        if (!painter.isActive())
            return {};
        prepare(painter);
        draw(painter);
    }
    layerCache().insert(fullKey, image, qint64(w) * h * 4);
    return image;
}

void Renderer::glass(QPainter &painter, const QRectF &rect, double radius, const RGBA &tint, double k, double alpha,
                     bool shadow)
{
    glass(painter, rect, radius, tint, k, alpha, std::nullopt, shadow);
}

// Paints the card with its shade into a padded cached picture and places that on whole pixels.
// Position and alpha stay out of the key, so a card that moves or fades at one size reuses the
// same picture.
void Renderer::glass(QPainter &painter, const QRectF &rect, double radius, const RGBA &tint, double k, double alpha,
                     std::optional<GlassGlow> glow, bool shadow)
{
    if (!(rect.width() > 1) || !(rect.height() > 1) || !(alpha > 0.001))
        return;
    // The amount is taken in hundredths once, so the cached picture under a
    // key is the very picture its key describes at every scale.
    if (glow)
        glow->amount = std::round(glow->amount * 100) / 100;
    // An amount below 0.005 has rounded to zero; dropping the glow lets `shadow` decide the shade
    // again.
    if (glow && !(glow->amount > 0))
        glow.reset();
    const double rw = std::round(rect.width());
    const double rh = std::round(rect.height());
    // Room around the card for the shade to fade out. At k = 1 this is 52 pixels, or 77 with a
    // glow of 0.5.
    const double pad = glow ? std::ceil(k * (50 + 50 * glow->amount)) + 2 : std::ceil(50 * k) + 2;
    QString key = "glass|" + keyNumber(rw) + '|' + keyNumber(rh) + '|' + QString::number(qint64(radius * 10))
        + '|' + QString::number(qint64(k * 1000)) + '|' + keyNumber(tint.r) + ',' + keyNumber(tint.g) + ','
        + keyNumber(tint.b) + ',' + keyNumber(tint.a) + '|' + (shadow ? "true" : "false");
    // The glow colour's own alpha is left out because cardShade() takes the opacity from the
    // amount instead.
    if (glow)
        key += '|' + keyNumber(glow->color.r) + ',' + keyNumber(glow->color.g) + ',' + keyNumber(glow->color.b)
            + '|' + QString::number(qRound64(glow->amount * 100));
    const auto shade = cardShade(k, shadow, glow);
    const QImage card = layerImage(key, QSizeF(rw + 2 * pad, rh + 2 * pad), [&](QPainter &p) {
        ++glassRenderCount;
        drawGlassCard(p, QRectF(pad, pad, rw, rh), radius, tint, k, shade);
    });
    painter.save();
    // Multiplied in, so an opacity already set by the layer still applies.
    painter.setOpacity(painter.opacity() * alpha);
    if (!card.isNull()) {
        drawUnscaled(painter, QPointF(std::round(rect.left() - pad), std::round(rect.top() - pad)), card);
    } else {
        ++glassRenderCount;
        // Reached when layerImage() gave no picture, for instance for a card wider than 8192 with
        // its padding; it is then painted anew on each call.
        drawGlassCard(painter, QRectF(rect.left(), rect.top(), rw, rh), radius, tint, k, shade);
    }
    painter.restore();
}

QImage Renderer::filledBackground(const std::optional<QString> &path, double width, double height, double dim)
{
    // A null result is not cached, so a picture still being decoded is asked for again on the next
    // draw.
    const QImage source = image(path);
    if (source.isNull())
        return {};
    // The dimming is keyed in hundredths, so 0.301 and 0.304 share one picture.
    const QString key = "bg|" + *path + '|' + QString::number(qRound64(dim * 100));
    return layerImage(key, QSizeF(width, height), [&](QPainter &p) {
        // Covers the whole area and cuts the overflow evenly. In 1920×1080, a square picture
        // becomes 1920×1920 starting at y = -420; a 2000×500 one would be only 480 high, so it
        // becomes 4320×1080 starting at x = -1200.
        const double a = double(source.width()) / std::max(source.height(), 1);
        double dw = width;
        double dh = width / a;
        if (dh < height) {
            dw = height * a;
            dh = height;
        }
        p.drawImage(QRectF((width - dw) / 2, (height - dh) / 2, dw, dh), source);
        if (dim > 0)
            p.fillRect(QRectF(0, 0, width, height), QColor::fromRgbF(0, 0, 0, float(std::min(dim, 1.0))));
    });
}

// --- sources and caches ----------------------------------------------------

void Renderer::setMediaSource(MediaFrameSource *source)
{
    // The lock guards the pointer, not the source behind it, which must outlive its use by those
    // who fetched it.
    std::lock_guard guard(sourceLock_);
    mediaSource_ = source;
}

MediaFrameSource *Renderer::mediaSource() const
{
    std::lock_guard guard(sourceLock_);
    return mediaSource_;
}

void Renderer::setWebFrames(std::shared_ptr<PictureStore> store)
{
    std::lock_guard guard(sourceLock_);
    webFrames_ = std::move(store);
}

std::shared_ptr<PictureStore> Renderer::webFrames() const
{
    // The returned copy shares ownership, so a store replaced meanwhile lives on until its reader
    // lets go.
    std::lock_guard guard(sourceLock_);
    return webFrames_;
}

// One per thread: a shaped line holds the font engines of the thread that
// shaped it, whose FreeType data ends with that thread; drawing it from
// another thread after that reads freed memory.
LineCache &Renderer::lineCache()
{
    thread_local LineCache cache(6000, std::numeric_limits<qint64>::max());
    return cache;
}

ImageCache &Renderer::layerCache()
{
    // Shared by all renderers and left undestroyed, so threads still drawing at exit can use it.
    // It is bounded by 160 pictures or 320 MiB, which is about ten pictures of 3840×2160.
    static ImageCache &cache = *new ImageCache(160, qint64(320) * 1024 * 1024);
    return cache;
}

quint64 Renderer::glassRenders()
{
    return glassRenderCount;
}

} // namespace tvx
