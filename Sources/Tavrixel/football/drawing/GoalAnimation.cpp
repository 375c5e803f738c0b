#include "football/drawing/SportsLayers.h"

#include "football/SportsState.h"
#include "football/drawing/Crest.h"
#include "football/drawing/Easing.h"
#include "football/drawing/FootballPaint.h"
#include "football/drawing/TextBoxes.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SafeArea.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// The full-screen goal celebration: glow, rays, stripes, crest, the goal
// word letter by letter and the side's name, for 3.4 s.
namespace tvx {

namespace {

constexpr double animationLength = 3.4;

void scaleAbout(QPainter &p, QPointF centre, double s)
{
    p.translate(centre);
    p.scale(s, s);
    p.translate(-centre);
}

// One side of a convex shape: the distance in pixels inside it is
// a * x + b * y + c.
struct Edge {
    double a, b, c;
};

Edge edgeOf(QPointF from, QPointF to, QPointF inside)
{
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    Edge edge{-d.y() / length, d.x() / length, 0};
    edge.c = -(edge.a * from.x() + edge.b * from.y());
    if (edge.a * inside.x() + edge.b * inside.y() + edge.c < 0)
        edge = {-edge.a, -edge.b, -edge.c};
    return edge;
}

uint byteMul(uint pixel, uint alpha)
{
    uint t = (pixel & 0xff00ff) * alpha;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint x = ((pixel >> 8) & 0xff00ff) * alpha;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

#if defined(__x86_64__) || defined(__i386__)
#define TVX_AVX2 __attribute__((target("avx2")))

bool hasAvx2()
{
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}

// byteMul on sixteen 16-bit lanes, with Qt's rounding (PixelLanes' differs
// from it for a few products).
TVX_AVX2 inline __m256i byteMul(__m256i x, __m256i alpha)
{
    const __m256i t = _mm256_mullo_epi16(x, alpha);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(128)), 8);
}

// Four widened premultiplied pixels over four widened ones.
TVX_AVX2 inline __m256i over(__m256i source, __m256i pixels)
{
    const __m256i alphas = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(source, 0xff), 0xff);
    return _mm256_add_epi16(source, byteMul(pixels, _mm256_sub_epi16(_mm256_set1_epi16(255), alphas)));
}

// The two runs below, eight pixels at a time; each returns how many it did.
TVX_AVX2 int blendRunAvx2(uint *pixels, int count, uint source)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wide = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(source)), zero);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels + i));
        const __m256i lo = over(wide, _mm256_unpacklo_epi8(d, zero)), hi = over(wide, _mm256_unpackhi_epi8(d, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(pixels + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

TVX_AVX2 int blendRunAvx2(uint *pixels, const uint *sources, int count, int alpha)
{
    const __m256i zero = _mm256_setzero_si256(), scale = _mm256_set1_epi16(short(uint(alpha * 255) >> 8));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(sources + i));
        // Clear runs, most of the corners, change nothing.
        if (_mm256_testz_si256(s, s))
            continue;
        __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
        if (alpha < 256) {
            slo = byteMul(slo, scale);
            shi = byteMul(shi, scale);
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels + i));
        const __m256i lo = over(slo, _mm256_unpacklo_epi8(d, zero)), hi = over(shi, _mm256_unpackhi_epi8(d, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(pixels + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}
#endif

// `source` over a run of pixels, as QPainter blends it.
void blendRun(uint *pixels, int count, uint source)
{
    int i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (hasAvx2())
        i = blendRunAvx2(pixels, count, source);
#endif
    const uint rest = 255 - qAlpha(source);
    for (; i < count; ++i)
        pixels[i] = source + byteMul(pixels[i], rest);
}

// A run of premultiplied pixels at `alpha` (256ths, as Qt keeps a painter's
// opacity) over another, as QPainter::drawImage blends them.
void blendRun(uint *pixels, const uint *sources, int count, int alpha)
{
    int i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (hasAvx2())
        i = blendRunAvx2(pixels, sources, count, alpha);
#endif
    const uint scale = uint(alpha * 255) >> 8;
    for (; i < count; ++i) {
        const uint s = alpha >= 256 ? sources[i] : byteMul(sources[i], scale);
        pixels[i] = s + byteMul(pixels[i], 255 - qAlpha(s));
    }
}

// A convex polygon, antialiased by each side's pixel coverage, blended over
// the frame a row at a time in one colour at `opacity`.
class ConvexFill {
public:
    ConvexFill(const QPointF *points, int count, const RGBA &color, double opacity)
    {
        QPointF centroid(0, 0);
        double top = points[0].y(), bottom = points[0].y();
        for (int i = 0; i < count; ++i) {
            centroid += points[i] / count;
            top = std::min(top, points[i].y());
            bottom = std::max(bottom, points[i].y());
        }
        for (int i = 0; i < count; ++i) {
            if (points[i] != points[(i + 1) % count])
                edges_.push_back(edgeOf(points[i], points[(i + 1) % count], centroid));
        }
        source_ = qPremultiply(Renderer::color(withAlpha(color, color.a * std::clamp(opacity, 0.0, 1.0))).rgba());
        y0_ = int(std::clamp(std::floor(top) - 1, -1e6, 1e6));
        y1_ = int(std::clamp(std::ceil(bottom) + 1, -1e6, 1e6));
    }

    int top() const { return y0_; }
    int bottom() const { return y1_; }

    void row(uint *line, int y, int width) const
    {
        if (y < y0_ || y >= y1_)
            return;
        const double yc = y + 0.5;
        // Where any side can cover a pixel, and where every side covers it whole.
        double lo = 0, hi = width, fullLo = 0, fullHi = width, rowCoverage = 1;
        for (const Edge &edge : edges_) {
            const double rest = edge.b * yc + edge.c;
            if (std::abs(edge.a) < 1e-9) {
                rowCoverage *= std::clamp(rest + 0.5, 0.0, 1.0);
            } else if (edge.a > 0) {
                lo = std::max(lo, std::floor((-0.5 - rest) / edge.a - 0.5));
                fullLo = std::max(fullLo, std::ceil((0.5 - rest) / edge.a - 0.5));
            } else {
                hi = std::min(hi, std::ceil((-0.5 - rest) / edge.a - 0.5) + 1);
                fullHi = std::min(fullHi, std::floor((0.5 - rest) / edge.a - 0.5) + 1);
            }
        }
        if (!(rowCoverage > 0))
            return;
        const int from = int(std::clamp(lo, 0.0, double(width)));
        const int to = int(std::clamp(hi, double(from), double(width)));
        const int fullFrom = int(std::clamp(fullLo, double(from), double(to)));
        const int fullTo = int(std::clamp(fullHi, double(fullFrom), double(to)));
        auto edgeCoverage = [&](int x) {
            double coverage = rowCoverage;
            for (const Edge &edge : edges_)
                if (std::abs(edge.a) >= 1e-9)
                    coverage *= std::clamp(edge.a * (x + 0.5) + edge.b * yc + edge.c + 0.5, 0.0, 1.0);
            return coverage;
        };
        for (int x = from; x < fullFrom; ++x)
            blend(line[x], edgeCoverage(x));
        if (const uint s = scaled(rowCoverage))
            blendRun(line + fullFrom, fullTo - fullFrom, s);
        for (int x = fullTo; x < to; ++x)
            blend(line[x], edgeCoverage(x));
    }

private:
    uint scaled(double coverage) const
    {
        const uint alpha = uint(coverage * 255 + 0.5);
        return alpha == 255 ? source_ : byteMul(source_, alpha);
    }

    void blend(uint &pixel, double coverage) const
    {
        if (uint(coverage * 255 + 0.5) == 0)
            return;
        const uint s = scaled(coverage);
        pixel = s + byteMul(pixel, 255 - qAlpha(s));
    }

    std::vector<Edge> edges_;
    uint source_ = 0;
    int y0_ = 0, y1_ = 0;
};

// What `find` tells of a cached picture, found once per key and size: the
// picture under a key is always drawn the same.
template <typename T, typename Find>
T foundOnce(const QString &key, const QImage &image, Find find)
{
    static std::mutex lock;
    static QHash<QString, T> &found = *new QHash<QString, T>;
    const QString full = key + '|' + QString::number(image.width()) + 'x' + QString::number(image.height());
    {
        std::lock_guard guard(lock);
        if (auto it = found.constFind(full); it != found.constEnd())
            return *it;
    }
    const T value = find();
    std::lock_guard guard(lock);
    found.insert(full, value);
    return value;
}

// Whether each row of a cached picture's part equals the row as far from
// the bottom as it is from the top.
bool mirroredRows(const QString &key, const QImage &image, const QRect &part)
{
    return foundOnce<bool>(key, image, [&] {
        const size_t bytes = size_t(part.width()) * 4;
        for (int y = part.top(), m = part.bottom(); y < m; ++y, --m)
            if (std::memcmp(image.constScanLine(y) + part.x() * 4, image.constScanLine(m) + part.x() * 4, bytes) != 0)
                return false;
        return true;
    });
}

// A cached picture drawn unscaled at `opacity`, blended as Qt's raster
// engine blends it, so either way gives the same pixels.
struct ImageBlend {
    QImage image;
    QRect part;
    QPoint at;
    double opacity = 1;
    // Rows are read from the top half only, which the row pass, taking the
    // rows in mirrored pairs, then finds in the cache.
    bool mirrored = false;

    void row(uint *line, int y, int width) const
    {
        int sy = y - at.y() + part.y();
        if (sy < part.top() || sy > part.bottom())
            return;
        if (mirrored)
            sy = std::min(sy, part.top() + part.bottom() - sy);
        const int x0 = std::max(at.x(), 0), x1 = std::min(at.x() + part.width(), width);
        if (x1 <= x0)
            return;
        // Qt keeps the opacity in 256ths, cut short.
        const int alpha = int(opacity * 256);
        const auto *src = reinterpret_cast<const uint *>(image.constScanLine(sy)) + part.x() + (x0 - at.x());
        if (alpha > 0)
            blendRun(line + x0, src, x1 - x0, std::min(alpha, 256));
    }
};

// The glow, the rays and the stripes, which span the frame, painted row by
// row in one pass where the painter draws straight onto the frame: each
// row stays in the cache for all twenty-odd shapes instead of the frame
// being read and written once per shape.
struct Backdrop {
    QImage *frame = nullptr;
    std::optional<ImageBlend> glow;
    std::vector<ConvexFill> shapes;
    // The rows it may write, [top, bottom): those clear of the crawl's band.
    int top = 0;
    int bottom = std::numeric_limits<int>::max();

    void paint()
    {
        if (!frame || (!glow && shapes.empty()))
            return;
        const int width = frame->width();
        int y0 = frame->height(), y1 = 0;
        if (glow) {
            y0 = std::max(0, glow->at.y());
            y1 = std::min(frame->height(), glow->at.y() + glow->part.height());
        }
        for (const ConvexFill &shape : shapes) {
            y0 = std::min(y0, std::max(0, shape.top()));
            y1 = std::max(y1, std::min(frame->height(), shape.bottom()));
        }
        y0 = std::max(y0, top);
        y1 = std::min(y1, bottom);
        // The rows go outside in, top and bottom in turn, so that a mirrored
        // glow's row is read from memory once for both.
        for (int k = 0; k < y1 - y0; ++k) {
            const int y = k % 2 == 0 ? y0 + k / 2 : y1 - 1 - k / 2;
            // Written where the painter writes: a detach here would leave the
            // painter drawing on the old pixels.
            auto *line = reinterpret_cast<uint *>(const_cast<uchar *>(frame->constScanLine(y)));
            if (glow)
                glow->row(line, y, width);
            for (const ConvexFill &shape : shapes)
                shape.row(line, y, width);
        }
    }
};

struct Goal {
    DrawContext &dc;
    const Team &team;
    const SportsTheme &theme;
    double e;
    double in;
    double out;
    double envelope;
    Backdrop backdrop;
};

// The frame's pixels when the painter draws on them unscaled and unclipped,
// else null: there the large shapes are filled here, as Qt's antialiased
// filler hands every batch of spans to its thread pool, which on a busy
// machine cost tens of milliseconds a frame.
QImage *directFrame(QPainter &p)
{
    QPaintDevice *device = p.device();
    if (!device || device->devType() != QInternal::Image || p.hasClipping()
        || p.combinedTransform().type() != QTransform::TxNone
        || p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    auto *image = static_cast<QImage *>(device);
    return image->format() == QImage::Format_ARGB32_Premultiplied ? image : nullptr;
}

void drawGlowAndRays(Goal &g)
{
    QPainter &p = g.dc.painter;
    const double W = g.dc.width, H = g.dc.height;
    const QPointF mid(W / 2, H / 2);
    QImage *frame = g.backdrop.frame;
    if (0.9 * g.envelope > 0.001) {
        // A full-frame radial gradient costs tens of milliseconds to fill, so
        // it is drawn once per size and colour and then only copied.
        auto paint = [&](QPainter &target) {
            QRadialGradient gradient(mid, 0.75 * H);
            gradient.setColorAt(0, Renderer::color(withAlpha(g.team.primary, 0.75)));
            gradient.setColorAt(1, Renderer::color(withAlpha(g.team.primary, 0)));
            target.fillRect(QRectF(0, 0, W, H), gradient);
        };
        const QString key = QStringLiteral("goalglow|") + Renderer::color(g.team.primary).name(QColor::HexRgb);
        const QImage glow = g.dc.renderer.layerImage(key, QSizeF(W, H), paint);
        const double opacity = p.opacity() * 0.9 * g.envelope;
        // Beyond the gradient's reach the picture is empty: only its square is blended.
        const QRect reach = glow.isNull()
            ? QRect()
            : QRectF(mid.x() - 0.75 * H, 0, 1.5 * H, H).toAlignedRect().intersected(glow.rect());
        if (frame && !reach.isEmpty() && glow.format() == QImage::Format_ARGB32_Premultiplied) {
            g.backdrop.glow = ImageBlend{glow, reach, reach.topLeft(), opacity};
            // Faded once for the seconds it stands at full strength: the
            // fade's multiply on every pixel cost as much as the blend.
            const int alpha = int(opacity * 256);
            const QString fadedKey = key + '|' + QString::number(alpha);
            const QImage faded = g.envelope < 1 ? QImage()
                : g.dc.renderer.layerImage(fadedKey, reach.size(), [&](QPainter &q) {
                      q.setOpacity(opacity);
                      q.drawImage(QPoint(0, 0), glow, reach);
                  });
            const bool useFaded = faded.size() == reach.size() && faded.format() == QImage::Format_ARGB32_Premultiplied;
            if (useFaded)
                g.backdrop.glow = ImageBlend{faded, faded.rect(), reach.topLeft(), 1};
            g.backdrop.glow->mirrored
                = mirroredRows(useFaded ? fadedKey : key, g.backdrop.glow->image, g.backdrop.glow->part);
        } else {
            p.save();
            p.setOpacity(opacity);
            if (glow.isNull())
                paint(p);
            else
                p.drawImage(reach.topLeft(), glow, reach);
            p.restore();
        }
    }
    if (!(0.22 * g.envelope > 0.001))
        return;
    // Each ray is its own triangle reaching just past the frame's corners:
    // one path of all eighteen, reaching further, filled several times
    // slower, and what lies beyond the frame is rasterised all the same.
    const double R = 1.01 * std::hypot(W / 2, H / 2) + 2;
    const double turn = 0.5 * g.e;
    const double opacity = p.opacity() * 0.22 * g.envelope;
    p.save();
    p.setOpacity(opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(Renderer::color(g.team.tertiary));
    for (int i = 0; i < 18; ++i) {
        const double a0 = (20.0 * i) * M_PI / 180 + turn, a1 = (20.0 * i + 6) * M_PI / 180 + turn;
        const QPointF ray[3] = {mid, mid + QPointF(R * std::cos(a0), R * std::sin(a0)),
                                mid + QPointF(R * std::cos(a1), R * std::sin(a1))};
        if (frame)
            g.backdrop.shapes.emplace_back(ray, 3, g.team.tertiary, opacity);
        else
            p.drawConvexPolygon(ray, 3);
    }
    p.restore();
}

void drawStripes(Goal &g)
{
    QPainter &p = g.dc.painter;
    const double W = g.dc.width, H = g.dc.height;
    const struct {
        double delay, width;
        RGBA color;
    } stripes[] = {{0.02, 0.34 * W, g.team.primary}, {0.09, 0.26 * W, g.team.tertiary},
                   {0.16, 0.18 * W, g.team.secondary}};
    const double s = 0.45 * H;
    for (const auto &stripe : stripes) {
        const double P = easing::outCubic((g.e - stripe.delay) / 0.88);
        if (!(P > 0 && P < 1))
            continue;
        const double w = stripe.width;
        const double x = -0.4 * W - w + P * (1.8 * W + w);
        if (g.backdrop.frame) {
            const QPointF corners[4] = {{x + s, -10}, {x + w, -10}, {x + w - s, H + 10}, {x, H + 10}};
            g.backdrop.shapes.emplace_back(corners, 4, withAlpha(stripe.color, 0.92), p.opacity());
        } else {
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            path.moveTo(x + s, -10);
            path.lineTo(x + w, -10);
            path.lineTo(x + w - s, H + 10);
            path.lineTo(x, H + 10);
            path.closeSubpath();
            p.fillPath(path, Renderer::color(withAlpha(stripe.color, 0.92)));
        }
    }
}

void drawGoalCrest(Goal &g)
{
    const double k = g.dc.k;
    const double q = easing::outBack((g.e - 0.55) / 0.45);
    const double m = (1 + 0.3 * g.out) * q;
    if (!(m > 0.001))
        return;
    const QRectF square(g.dc.width / 2 - 100 * k, g.dc.height / 2 - 300 * k, 200 * k, 200 * k);
    QPainter &p = g.dc.painter;
    p.save();
    scaleAbout(p, square.center(), m);
    drawCrest(g.dc, g.team, square, k, (1 - g.out) * std::min(q, 1.0));
    p.restore();
}

// The part of a cached letter picture with any paint.
QRect paintedPart(const QString &key, const QImage &image)
{
    return foundOnce<QRect>(key, image, [&] {
        int left = image.width(), right = -1, top = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(row[x]) != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        }
        // One pixel of empty border keeps the smooth enlargement's edge as it was.
        const QRect part = top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-1, -1, 1, 1);
        return part.intersected(image.rect());
    });
}

// The blur of the goal word's glow, and how far past a letter's ink the
// glow reaches (three box passes).
double glowBlur(const DrawContext &dc) { return 40 * dc.k; }
double glowReach(const DrawContext &dc) { return 1.5 * glowBlur(dc); }

// A letter and its glow painted once at rest size, with the letter's
// quarter-pixel place, and then only scaled and faded: blurring the glow
// of the enlarged letter on every frame cost a hundred milliseconds.
// `word`, when given, gathers where the letter landed.
void drawGlowingLetter(Goal &g, const QString &letter, double z, QPointF centre, double scale, TextBox *word)
{
    Renderer &renderer = g.dc.renderer;
    const Shadow glow{0, 0, glowBlur(g.dc), g.team.primary};
    const auto line = renderer.line(letter, renderer.font(g.theme.boldFont, z), g.theme.textColor);
    auto paint = [&](QPainter &target, QPointF at) {
        drawText(renderer, target, letter, g.theme.boldFont, z, g.theme.textColor, at.x(), at.y(), TextAlign::center,
                 0, true);
    };
    auto bounds = [&](QPointF at) { return QRectF(at.x() - line->width, at.y() - z, 2 * line->width + 1, 2 * z); };
    // Room for the slant and the glow's reach (three box passes).
    const double height = line->ascent + line->descent;
    const double halfW = std::ceil(line->width / 2 + 0.3 * height + 1.5 * glow.blur) + 4;
    const double halfH = std::ceil(height / 2 + 0.3 * height + 1.5 * glow.blur) + 4;
    const QPointF whole(std::floor(centre.x()), std::floor(centre.y()));
    const int qx = int((centre.x() - whole.x()) * 4), qy = int((centre.y() - whole.y()) * 4);
    const QPointF inside(halfW + qx / 4.0, halfH + qy / 4.0);
    const QString key = QStringLiteral("goalletter|") + g.theme.boldFont + '|' + QString::number(qRound64(z * 100))
        + '|' + Renderer::color(g.theme.textColor).name(QColor::HexArgb) + '|'
        + Renderer::color(glow.color).name(QColor::HexArgb) + '|' + QString::number(qRound64(glow.blur * 100)) + '|'
        + QString::number(qx) + ',' + QString::number(qy) + '|' + letter;
    const QImage image = renderer.layerImage(key, QSizeF(2 * halfW + 1, 2 * halfH + 1), [&](QPainter &q) {
        drawWithShadow(q, bounds(inside), glow, [&](QPainter &target) { paint(target, inside); });
    });
    QPainter &p = g.dc.painter;
    p.save();
    scaleAbout(p, centre, scale);
    if (image.isNull()) {
        drawWithShadow(p, bounds(centre), glow, [&](QPainter &target) { paint(target, centre); });
    } else {
        if (scale != 1)
            p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Only the painted part is enlarged: most of the picture is the
        // empty room kept for the slant, accents and the glow's reach.
        const QRect inked = paintedPart(key, image);
        if (!inked.isEmpty())
            p.drawImage(whole - QPointF(halfW, halfH) + inked.topLeft(), image, inked);
    }
    if (word && p.opacity() > 0.001) {
        const TextBox landed = lineBox(g.dc, letter, g.theme.boldFont, z, centre.x(), centre.y(), TextAlign::center, true);
        word->text += letter;
        word->box |= landed.box;
        word->ink |= landed.ink;
    }
    p.restore();
}

// The letters' size and how far their ink reaches below their centre line
// at rest, which place the name bar below the word.
struct Word {
    double z = 0;
    double below = 0;
};

// The word's letters at the size they stand at, their widths, the gap
// between them and the width of them all.
struct Fitted {
    QStringList letters;
    double z = 0, gap = 0, total = 0;
    std::vector<double> widths;
};

Fitted measured(Goal &g, QStringList letters, double z, double gap)
{
    Fitted f{std::move(letters), z, gap, 0, {}};
    for (const QString &c : f.letters) {
        f.widths.push_back(textWidth(g.dc.renderer, c, g.theme.boldFont, z));
        f.total += f.widths.back();
    }
    f.total += gap * double(std::max<qsizetype>(f.letters.size() - 1, 0));
    return f;
}

// How wide the word reaches: its letters' slant and ink pass their advances.
double reach(const Fitted &f)
{
    return f.total + 0.4 * f.z;
}

// Letters set one after another read left to right and stand apart: a
// word with letters read right to left (Hebrew; Arabic, whose letters
// join) read backwards.
bool readsRightToLeft(const QString &word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) {
        return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
    });
}

// A word wider than the safe area shrinks, down to a floor, and past it
// is cut with "…". A word read right to left enters whole, as a line.
Fitted fittedWord(Goal &g)
{
    // Inside the safe width, its glow off the picture's outer edge: in a tall
    // frame the glow is wide beside the margin.
    const double k = g.dc.k, W = g.dc.width;
    const double room = std::min(0.88 * W, W - 2 * (outerEdge + glowReach(g.dc)));
    const QString text = g.theme.goalText.isEmpty() ? QStringLiteral("GOL") : goalWord(g.theme.goalText);
    const bool whole = readsRightToLeft(text);
    const QStringList letters = whole ? QStringList{text} : characters(text);
    const double count = double(std::max<qsizetype>(characters(text).size(), 1));
    const double z = std::min(1.125 * g.dc.width / count, 300 * k);
    // In a tall frame a long word's letters are small beside the gap.
    const double gap = std::min(10 * k, z / 3);
    Fitted f = measured(g, letters, z, gap);
    // Widths scale with the size only nearly: each step aims a little short.
    const double floor = std::min(24 * k, z);
    for (int step = 0; step < 3 && reach(f) > room && f.z > floor; ++step) {
        const double smaller = std::max(f.z * 0.99 * room / reach(f), floor);
        f = measured(g, letters, smaller, gap * smaller / z);
    }
    if (reach(f) <= room)
        return f;
    if (whole)
        return measured(g, {elidedText(g.dc.renderer, text, g.theme.boldFont, f.z, room - 0.4 * f.z)}, f.z, f.gap);
    qsizetype kept = 0;
    double width = textWidth(g.dc.renderer, QStringLiteral("…"), g.theme.boldFont, f.z) + 0.4 * f.z;
    while (kept < letters.size() && width + f.widths[size_t(kept)] + f.gap <= room)
        width += f.widths[size_t(kept++)] + f.gap;
    while (kept > 1 && letters[kept - 1].trimmed().isEmpty())
        --kept;
    return measured(g, letters.first(std::max<qsizetype>(kept, 1)) << QStringLiteral("…"), f.z, f.gap);
}

Word drawWord(Goal &g)
{
    const double k = g.dc.k, W = g.dc.width;
    const Fitted fitted = fittedWord(g);
    const QStringList &letters = fitted.letters;
    const qsizetype n = letters.size();
    const double z = fitted.z, gap = fitted.gap, total = fitted.total;
    const std::vector<double> &widths = fitted.widths;
    // A long word's letters enter closer together, all of them standing before the fade.
    const double step = std::min(0.09, 1.25 / double(std::max<qsizetype>(n - 1, 1)));
    double below = 0;
    const QFont font = g.dc.renderer.font(g.theme.boldFont, z);
    for (const QString &c : letters) {
        const auto line = g.dc.renderer.line(c, font, g.theme.textColor);
        below = std::max(below, (line->ascent - line->descent) / 2 + inkOf(*line).bottom());
    }
    const double y = g.dc.height / 2 + 40 * k;
    QPainter &p = g.dc.painter;
    double x = W / 2 - total / 2;
    // The word is noted as one line: its slanted letters lean into each other.
    TextBox word;
    TextBox *noted = notingLines() ? &word : nullptr;
    for (qsizetype i = 0; i < n; ++i) {
        const double w = widths[size_t(i)];
        const double s = easing::outBack((g.e - 0.35 - step * double(i)) / 0.45);
        const QPointF centre(x + w / 2, y);
        x += w + gap;
        if (!(s > 0.001))
            continue;
        const double scale = std::max((1 + 0.5 * g.out) * (2.6 - 1.6 * std::min(s, 1.2)), 0.01);
        p.save();
        p.setOpacity(p.opacity() * (1 - g.out) * std::min(1.5 * s, 1.0));
        drawGlowingLetter(g, letters[i], z, centre, scale, noted);
        p.restore();
    }
    if (noted && !word.text.isEmpty())
        noteBox(word);
    return {z, below};
}

void drawNameBar(Goal &g, const Word &word)
{
    const double k = g.dc.k, W = g.dc.width, H = g.dc.height;
    const double b = easing::outCubic((g.e - 0.9) / 0.4);
    const double alpha = (1 - g.out) * b;
    if (!(alpha > 0.001))
        return;
    const QString name = shownLine(g.team.name).toUpper();
    const double w = textWidth(g.dc.renderer, name, g.theme.boldFont, 54 * k);
    const double barW = std::min(w + 90 * k, 0.7 * W);
    // Below the word's lowest ink, so a cedilla or a descender stays whole.
    const double below = std::max(0.42 * word.z, word.below);
    const QRectF bar(W / 2 - barW / 2, H / 2 + 40 * k + below + 20 * k + 30 * k * (1 - b), barW, 76 * k);
    QPainter &p = g.dc.painter;
    p.save();
    p.setOpacity(p.opacity() * alpha);
    drawSlantedTag(g.dc, bar, 22 * k, g.team.tertiary, name, g.theme.boldFont, 54 * k, barW - 60 * k);
    p.restore();
}

} // namespace

void drawGoalAnimation(DrawContext &dc, const GraphicsState &state)
{
    using easing::clamp01;
    const SportsState &sports = state.part<SportsState>();
    const Match &match = *sports.match;
    const double e = dc.time - sports.goalAnimStart;
    if (match.theme.goalStyle != GoalAnimStyle::fullscreen || !(e >= 0 && e < animationLength))
        return;
    const double in = clamp01((e - 0.1) / 0.35);
    const double out = clamp01((e - 2.8) / 0.6);
    Goal g{dc, match.team(sports.goalAnimSide), match.theme, e, in, out, in * (1 - out), {}};
    // The frame is taken before the painter is clipped off the crawl's band:
    // the backdrop written straight onto it keeps to the clear rows itself.
    g.backdrop.frame = directFrame(dc.painter);
    keepOffCrawl(dc);
    if (!dc.crawlBand.isEmpty()) {
        const QRect clear = dc.clearArea.toRect();
        g.backdrop.top = clear.top();
        g.backdrop.bottom = clear.bottom() + 1;
    }
    if (backgroundsDrawn()) {
        drawGlowAndRays(g);
        drawStripes(g);
        g.backdrop.paint();
    }
    drawGoalCrest(g);
    drawNameBar(g, drawWord(g));
}

} // namespace tvx
