/*
 * Draws pictures and flat fills at partial opacity by writing straight into the painter's image
 * where that is possible. The draw calls test the painter, turn the position into device pixels,
 * clip to the image and pass rows to the blending kernels; a picture that fails the tests goes to
 * QPainter or is refused with false. Kernels run widest first and return how many pixels they did,
 * so narrower steps finish the row from there. They share one arithmetic: opaque pixels mix with
 * weights adding to 256, others are scaled in 255ths.
 */
#include "graphics/FadedCopy.h"

#include "graphics/PixelLanes.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tvx {

namespace {

// The painter's own picture when our kernel may write into it: raster
// painting writes at once, so its pixels are the picture's; without
// clipping, only the position is left to work out.
QImage *directTarget(QPainter &painter)
{
    QPaintDevice *device = painter.device();
    QPaintEngine *engine = painter.paintEngine();
    // The device type makes the cast below valid, and the raster engine is the one that paints
    // directly into that memory.
    if (!device || device->devType() != QInternal::Image || !engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    auto *target = static_cast<QImage *>(device);
    if (target->format() != QImage::Format_ARGB32_Premultiplied || painter.hasClipping()
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    return target;
}

#if defined(__x86_64__) || defined(__i386__)
#define TVX_AVX2 __attribute__((target("avx2")))

// Computes x * m / 255 rounded to nearest, without a division. For x 200 and m 128, t is 25728,
// adding t >> 8 (100) gives 25828, and the shift leaves 100. Even 255 times 255 stays within an
// unsigned 16-bit lane.
TVX_AVX2 inline __m256i scale8(__m256i x, __m256i m)
{
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, m), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

TVX_AVX2 inline __m256i under8(__m256i d16, __m256i s16)
{
    // Copies each pixel's alpha word over its four words, so every channel of the destination is
    // scaled by 255 minus the source alpha.
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xff), 0xff);
    return _mm256_add_epi16(s16, scale8(d16, _mm256_sub_epi16(_mm256_set1_epi16(255), a)));
}

// The two weights must add to 256: the sum is then at most 255 * 256 = 65280, which still fits a
// lane.
TVX_AVX2 inline __m256i mix8(__m256i s16, __m256i d16, __m256i sw, __m256i dw)
{
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s16, sw), _mm256_mullo_epi16(d16, dw)), 8);
}

// Eight pixels at a time where the processor has AVX2, as the four-pixel
// steps below; returns how many pixels it did.
template <bool fullStrength>
TVX_AVX2 int fadedOverAvx2(std::uint32_t *d, const std::uint32_t *s, int width, std::uint32_t opacity,
                           std::uint32_t fill)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i o = _mm256_set1_epi16(short(opacity)), alpha = _mm256_set1_epi32(int(fill));
    // Stretches 0..255 to 0..256, so full strength has weight 256 and leaves nothing of the
    // destination. An opacity of 127 stays 127 against 129; 128 becomes 129 against 127.
    const auto weight = short(opacity + (opacity >> 7));
    const __m256i sw = _mm256_set1_epi16(weight), dw = _mm256_set1_epi16(short(256 - weight));
    const __m256i opaqueAlpha = _mm256_set1_epi32(int(0xff000000u));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        // RGB32 leaves the top byte undefined as alpha, so fill forces it to 255 there; for
        // premultiplied input fill is 0 and changes nothing.
        const __m256i sp = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + x)), alpha);
        const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + x));
        // Unpacking and the later packing both work inside 128-bit halves, so the eight pixels
        // return to their own places without a permute.
        const __m256i slo = _mm256_unpacklo_epi8(sp, zero), shi = _mm256_unpackhi_epi8(sp, zero);
        const __m256i dlo = _mm256_unpacklo_epi8(dp, zero), dhi = _mm256_unpackhi_epi8(dp, zero);
        __m256i lo, hi;
        // The cheap mix is used only when all eight pixels are opaque. A group that is wholly zero
        // is skipped unwritten, and a mixed group takes the general route, which is also right for
        // its opaque pixels.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(sp, opaqueAlpha), opaqueAlpha)) == -1) {
            lo = mix8(slo, dlo, sw, dw);
            hi = mix8(shi, dhi, sw, dw);
        } else if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sp, zero)) == -1) {
            continue;
        } else if (fullStrength) {
            // Scaling by 255 returns the same value, so full strength leaves that step out.
            lo = under8(dlo, slo);
            hi = under8(dhi, shi);
        } else {
            lo = under8(dlo, scale8(slo, o));
            hi = under8(dhi, scale8(shi, o));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + x), _mm256_packus_epi16(lo, hi));
    }
    return x;
}

// Two opaque pictures laid one after the other, eight pixels at a time: the
// first's mix is kept in its lanes for the second, as two passes would store
// and reload it. Returns how many pixels it did.
TVX_AVX2 int crossFadeAvx2(std::uint32_t *d, const std::uint32_t *first, const std::uint32_t *second, int width,
                           std::uint32_t firstOpacity, std::uint32_t secondOpacity)
{
    const __m256i zero = _mm256_setzero_si256();
    // Each picture has its own pair of weights, applied in drawing order. With a channel of 200 in
    // the first at 255 and 100 in the second at 127, the first mix gives 200 and the second (100 *
    // 127 + 200 * 129) >> 8 = 150.
    const auto w1 = short(firstOpacity + (firstOpacity >> 7)), w2 = short(secondOpacity + (secondOpacity >> 7));
    const __m256i s1 = _mm256_set1_epi16(w1), d1 = _mm256_set1_epi16(short(256 - w1));
    const __m256i s2 = _mm256_set1_epi16(w2), d2 = _mm256_set1_epi16(short(256 - w2));
    const __m256i opaqueAlpha = _mm256_set1_epi32(int(0xff000000u));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i a = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(first + x)), opaqueAlpha);
        const __m256i b = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(second + x)), opaqueAlpha);
        const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + x));
        const __m256i lo = mix8(_mm256_unpacklo_epi8(b, zero),
                                mix8(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(dp, zero), s1, d1), s2, d2);
        const __m256i hi = mix8(_mm256_unpackhi_epi8(b, zero),
                                mix8(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(dp, zero), s1, d1), s2, d2);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + x), _mm256_packus_epi16(lo, hi));
    }
    return x;
}

// One premultiplied pixel at `opacity` over eight pixels at a time, as
// fadedOverAvx2 lays a row of it: the pixel's share is worked out once.
// Returns how many pixels it did.
TVX_AVX2 int fillOverAvx2(std::uint32_t *d, int width, std::uint32_t pixel, std::uint32_t opacity)
{
    // A clear pixel changes nothing, so the whole row is reported as done and the caller has no
    // tail to blend.
    if (pixel == 0)
        return width;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i px = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(pixel)), zero);
    int x = 0;
    if (pixel >= 0xff000000u) {
        const auto weight = short(opacity + (opacity >> 7));
        // The source product is the same for every pixel, so only the destination's product is
        // left inside the loop.
        const __m256i share = _mm256_mullo_epi16(px, _mm256_set1_epi16(weight));
        const __m256i dw = _mm256_set1_epi16(short(256 - weight));
        for (; x + 8 <= width; x += 8) {
            const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + x));
            const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(share, _mm256_mullo_epi16(_mm256_unpacklo_epi8(dp, zero), dw)), 8);
            const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(share, _mm256_mullo_epi16(_mm256_unpackhi_epi8(dp, zero), dw)), 8);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + x), _mm256_packus_epi16(lo, hi));
        }
        return x;
    }
    // The same saving for a translucent pixel: its faded channels and the share left to the
    // destination are fixed for the row.
    const __m256i faded = scale8(px, _mm256_set1_epi16(short(opacity)));
    const __m256i rest = _mm256_sub_epi16(_mm256_set1_epi16(255),
                                          _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(faded, 0xff), 0xff));
    for (; x + 8 <= width; x += 8) {
        const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + x));
        const __m256i lo = _mm256_add_epi16(faded, scale8(_mm256_unpacklo_epi8(dp, zero), rest));
        const __m256i hi = _mm256_add_epi16(faded, scale8(_mm256_unpackhi_epi8(dp, zero), rest));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + x), _mm256_packus_epi16(lo, hi));
    }
    return x;
}

bool hasAvx2()
{
    // The processor is asked once, on the first call, and the kernels marked for AVX2 may run only
    // after this has returned true.
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}

// Eight source pixels fetched at once by their columns; returns how many it did.
TVX_AVX2 int gatherAvx2(std::uint32_t *d, const std::uint32_t *s, const int *columns, int width)
{
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        // Columns are pixel indexes, hence the scale of 4 bytes. They are not checked here, so the
        // caller must keep them inside the source row.
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(columns + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + x),
                            _mm256_i32gather_epi32(reinterpret_cast<const int *>(s), at, 4));
    }
    return x;
}

TVX_AVX2 int fillRowAvx2(std::uint32_t *d, int width, std::uint32_t pixel)
{
    const __m256i eight = _mm256_set1_epi32(int(pixel));
    int x = 0;
    for (; x + 8 <= width; x += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + x), eight);
    return x;
}
#endif

// Whole vectors at a time: a plain loop stays one pixel a store here.
void fillRow(std::uint32_t *d, int width, std::uint32_t pixel)
{
    // x carries over from step to step: with AVX2, a width of 23 is 16 pixels here, 4 in the next
    // loop and 3 singly.
    int x = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (hasAvx2())
        x = fillRowAvx2(d, width, pixel);
#endif
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(int(pixel));
    for (; x + 4 <= width; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + x), four);
#endif
    for (; x < width; ++x)
        d[x] = pixel;
}

// Qt's own opacity steps: 256ths taken to 255ths.
std::uint32_t opacityOf(double opacity)
{
    // The product is taken before the shift: 1.0 gives 256 * 255 >> 8 = 255 and 0.5 gives 127. A
    // faint opacity such as 0.005 rounds to 1 and then falls to 0, which callers treat as nothing
    // to draw.
    return std::uint32_t(qRound(std::clamp(opacity, 0.0, 1.0) * 256) * 255 >> 8);
}

std::uint32_t opacityOf(const QPainter &painter) { return opacityOf(painter.opacity()); }

// False means nothing was written and the caller must draw another way. True means the job is
// finished, which includes a picture wholly outside the target or at zero opacity. The source must
// already lie inside the image.
bool drawFaded(QPainter &painter, const QPointF &at, const QImage &image, const QRect &source)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        return false;
    QImage *target = directTarget(painter);
    if (!target || painter.deviceTransform().type() > QTransform::TxTranslate)
        return false;
    const std::uint32_t opacity = opacityOf(painter);
    const QTransform t = painter.deviceTransform();
    const QPoint origin(qRound(at.x() + t.dx()), qRound(at.y() + t.dy()));
    const QRect drawn = QRect(origin, source.size()) & target->rect();
    if (drawn.isEmpty() || opacity == 0)
        return true;
    // Whatever clipping removed at the left or top is skipped in the source too: an origin at x
    // -10 is drawn from 0, starting 10 pixels into the source.
    const QPoint from = source.topLeft() + (drawn.topLeft() - origin);
    // The painter's buffer, written in place as its engine writes it.
    auto *bits = const_cast<uchar *>(target->constBits());
    auto *d = reinterpret_cast<std::uint32_t *>(bits + qsizetype(drawn.top()) * target->bytesPerLine()) + drawn.left();
    const auto *s = reinterpret_cast<const std::uint32_t *>(image.constScanLine(from.y())) + from.x();
    fadedOver(d, target->bytesPerLine(), s, image.bytesPerLine(), drawn.width(), drawn.height(), opacity,
              image.format() == QImage::Format_RGB32);
    return true;
}

// The nearest source pixels along one side of a scaled picture, stepped in
// 16.16 fixed point as Qt steps them, so the two pick the same pixels.
struct NearestSteps {
    int first = 0;  // the first destination pixel
    int count = 0;  // how many are drawn
    qint64 base = 0;  // source position of the first, 16.16
    qint64 step = 0;
};

// Maps destination pixels to source pixels along one axis. For 2 source pixels over a length of 4
// from 0, step is 32768 and base 16383, so the positions shifted down by 16 give 0, 0, 1, 1.
NearestSteps nearestSteps(double from, double length, int size)
{
    NearestSteps n;
    const double ratio = size / length;
    n.first = qRound(from);
    n.count = qRound(length + (from - n.first) / 2);
    n.step = qint64(65536 * ratio);
    // Samples at the centre of the destination pixel. Taking 1 off makes a centre that falls
    // exactly between two source pixels choose the lower: halving 8 pixels to 4 puts the first
    // centre at 1.0, and 65535 >> 16 picks pixel 0.
    n.base = qint64(std::ceil((n.first + 0.5 - from) * ratio * 65536)) - 1;
    // A last pixel that rounding sends past the picture is left out.
    if (n.count > 0 && (n.base + (n.count - 1) * n.step) >> 16 >= size)
        --n.count;
    return n;
}

// Under a plain enlargement or reduction without smoothing, Qt samples the
// nearest source pixel of each destination pixel; so does this, each row
// gathered once and laid down by the faded copy. Qt's own scaled blend
// reads and mixes every pixel, clear ones included, at twice the cost.
bool drawNearest(QPainter &painter, const QRectF &target, const QImage &image, const QRect &source)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        return false;
    if (painter.testRenderHint(QPainter::SmoothPixmapTransform) || painter.testRenderHint(QPainter::Antialiasing))
        return false;
    const QTransform t = painter.deviceTransform();
    // Mirrored scales are refused, since the steps only run forwards. A plain translation is
    // refused as well and is left to the caller's other routes.
    QImage *device = t.type() == QTransform::TxScale && t.m11() > 0 && t.m22() > 0 ? directTarget(painter) : nullptr;
    if (!device)
        return false;
    const QRectF onDevice = t.mapRect(target);
    // Keeps the later rounding to int in range; NaN and infinity fail the comparison too.
    const auto sane = [](double v) { return std::abs(v) < 1e6; };
    if (!(onDevice.width() > 0) || !(onDevice.height() > 0) || !sane(onDevice.left()) || !sane(onDevice.top())
        || !sane(onDevice.width()) || !sane(onDevice.height()))
        return false;
    const NearestSteps across = nearestSteps(onDevice.left(), onDevice.width(), source.width());
    const NearestSteps down = nearestSteps(onDevice.top(), onDevice.height(), source.height());
    const QRect covered(across.first, down.first, across.count, down.count);
    const QRect drawn = covered & device->rect();
    const std::uint32_t opacity = opacityOf(painter);
    if (drawn.isEmpty() || opacity == 0)
        return true;
    std::vector<int> columns(size_t(drawn.width()));
    // Counted from the unclipped first pixel, so cutting off the left side does not shift which
    // source columns are picked.
    for (int x = 0; x < drawn.width(); ++x)
        columns[size_t(x)] = source.left() + int((across.base + (drawn.left() - across.first + x) * across.step) >> 16);
    std::vector<std::uint32_t> row(size_t(drawn.width()));
    // constBits() does not detach; a detaching bits() could hand back a copy, and the painter's
    // picture would miss the writes.
    auto *bits = const_cast<uchar *>(device->constBits());
    const bool opaque = image.format() == QImage::Format_RGB32;
    int gathered = -1;
    for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
        const int from = source.top() + int((down.base + (y - down.first) * down.step) >> 16);
        // Neighbouring lines often share a source row when enlarging: at three times the height,
        // one gathering serves three lines.
        if (from != gathered) {
            const auto *s = reinterpret_cast<const std::uint32_t *>(image.constScanLine(from));
            int x = 0;
#if defined(__x86_64__) || defined(__i386__)
            if (hasAvx2())
                x = gatherAvx2(row.data(), s, columns.data(), drawn.width());
#endif
            for (; x < drawn.width(); ++x)
                row[size_t(x)] = s[columns[size_t(x)]];
            gathered = from;
        }
        auto *d = reinterpret_cast<std::uint32_t *>(bits + qsizetype(y) * device->bytesPerLine()) + drawn.left();
        // With a height of 1 the strides are never stepped, so 0 will do.
        fadedOver(d, 0, row.data(), 0, drawn.width(), 1, opacity, opaque);
    }
    return true;
}

} // namespace

// A null part means the whole image. The faded copy comes first but only below full opacity;
// drawNearest() then takes plain scales at any opacity, and what both refuse goes to QPainter.
// Their order matters only in that each has to refuse before the next may draw.
void drawUnscaled(QPainter &painter, const QPointF &at, const QImage &image, const QRect &part)
{
    const QRect source = part.isNull() ? image.rect() : part & image.rect();
    if (source.isEmpty())
        return;
    if (painter.opacity() < 1 && drawFaded(painter, at, image, source))
        return;
    if (drawNearest(painter, QRectF(at, QSizeF(source.size())), image, source))
        return;
    if (source == image.rect())
        painter.drawImage(at, image);
    else
        painter.drawImage(at, image, QRectF(source));
}

// The result for an image with alpha is a view of the same memory, not a copy, so that image must
// outlive it and keep its buffer. Pixels must be 32-bit and fully opaque, because their colours
// are then read as they stand.
QImage withoutAlpha(const QImage &opaque)
{
    if (!opaque.hasAlphaChannel())
        return opaque;
    return QImage(opaque.constBits(), opaque.width(), opaque.height(), opaque.bytesPerLine(), QImage::Format_RGB32);
}

// Lets a caller find out beforehand whether fillInPlace() will paint, as that returns silently
// when it cannot.
bool paintsInPlace(QPainter &painter)
{
    return directTarget(painter) && painter.deviceTransform().type() <= QTransform::TxTranslate;
}

void fillInPlace(QPainter &painter, const QRect &area, std::uint32_t pixel)
{
    QImage *target = paintsInPlace(painter) ? directTarget(painter) : nullptr;
    if (!target)
        return;
    const QTransform t = painter.deviceTransform();
    const QRect drawn = area.translated(qRound(t.dx()), qRound(t.dy())) & target->rect();
    const std::uint32_t opacity = opacityOf(painter);
    if (drawn.isEmpty() || opacity == 0)
        return;
    auto *bits = const_cast<uchar *>(target->constBits());
    auto *d = reinterpret_cast<std::uint32_t *>(bits + qsizetype(drawn.top()) * target->bytesPerLine()) + drawn.left();
    // Nothing of the destination survives an opaque pixel at full strength, so it is stored
    // without reading what was there.
    if (opacity == 255 && pixel >= 0xff000000u) {
        for (int y = 0; y < drawn.height(); ++y)
            fillRow(reinterpret_cast<std::uint32_t *>(reinterpret_cast<uchar *>(d) + y * target->bytesPerLine()),
                    drawn.width(), pixel);
        return;
    }
    // One row of the pixel stands for every row of the picture.
    const std::vector<std::uint32_t> row(size_t(drawn.width()), pixel);
    for (int y = 0; y < drawn.height(); ++y) {
        auto *line = reinterpret_cast<std::uint32_t *>(reinterpret_cast<uchar *>(d) + y * target->bytesPerLine());
        int x = 0;
#if defined(__x86_64__) || defined(__i386__)
        if (hasAvx2())
            x = fillOverAvx2(line, drawn.width(), pixel, opacity);
#endif
        // Finishes the AVX2 remainder, or the whole row without AVX2. Every entry of row is equal,
        // so it can be read from its start whatever x is.
        if (x < drawn.width())
            fadedOver(line + x, 0, row.data(), 0, drawn.width() - x, 1, opacity);
    }
}

// Lays the first picture and then the second in one walk over the rows. Both must be RGB32 and of
// one size, as one source position serves both; otherwise it returns false with nothing drawn. An
// empty overlap with the target or the part counts as done.
bool drawCrossFade(QPainter &painter, const QPointF &at, const QImage &first, double firstOpacity,
                   const QImage &second, double secondOpacity, const QRect &part)
{
    if (first.format() != QImage::Format_RGB32 || second.format() != QImage::Format_RGB32
        || first.size() != second.size())
        return false;
    QImage *target = directTarget(painter);
    if (!target || painter.deviceTransform().type() > QTransform::TxTranslate)
        return false;
    const QRect source = part & first.rect();
    const QTransform t = painter.deviceTransform();
    const QPoint origin(qRound(at.x() + t.dx()), qRound(at.y() + t.dy()));
    const QRect drawn = QRect(origin, source.size()) & target->rect();
    if (drawn.isEmpty())
        return true;
    // Each opacity is multiplied by the painter's before rounding: 0.5 under a painter at 0.5
    // becomes 63.
    const std::uint32_t o1 = opacityOf(painter.opacity() * firstOpacity);
    const std::uint32_t o2 = opacityOf(painter.opacity() * secondOpacity);
    const QPoint from = source.topLeft() + (drawn.topLeft() - origin);
    auto *bits = const_cast<uchar *>(target->constBits());
    for (int y = 0; y < drawn.height(); ++y) {
        auto *d = reinterpret_cast<std::uint32_t *>(bits + qsizetype(drawn.top() + y) * target->bytesPerLine())
            + drawn.left();
        const auto *a = reinterpret_cast<const std::uint32_t *>(first.constScanLine(from.y() + y)) + from.x();
        const auto *b = reinterpret_cast<const std::uint32_t *>(second.constScanLine(from.y() + y)) + from.x();
        int x = 0;
#if defined(__x86_64__) || defined(__i386__)
        // The paired kernel runs only when both pictures contribute; otherwise the single passes
        // below skip the one at zero. Both routes use the same weights and order, so the seam at x
        // does not show.
        if (hasAvx2() && o1 > 0 && o2 > 0)
            x = crossFadeAvx2(d, a, b, drawn.width(), o1, o2);
#endif
        if (x < drawn.width()) {
            if (o1 > 0)
                fadedOver(d + x, 0, a + x, 0, drawn.width() - x, 1, o1, true);
            if (o2 > 0)
                fadedOver(d + x, 0, b + x, 0, drawn.width() - x, 1, o2, true);
        }
    }
    return true;
}

// Cases drawNearest() refuses, such as mirrored scales or other formats, are first scaled at full
// strength into a temporary image and then faded in by drawUnscaled(). Smooth, rotated or fully
// opaque drawing goes straight to QPainter.
void drawScaled(QPainter &painter, const QRectF &target, const QImage &image)
{
    if (!image.isNull() && drawNearest(painter, target, image, image.rect()))
        return;
    const QTransform t = painter.deviceTransform();
    QImage *device = painter.opacity() < 1 && !painter.testRenderHint(QPainter::SmoothPixmapTransform)
            && !painter.testRenderHint(QPainter::Antialiasing) && t.type() == QTransform::TxScale && !image.isNull()
        ? directTarget(painter)
        : nullptr;
    if (!device) {
        painter.drawImage(target, image);
        return;
    }
    // Rounded outwards to cover every touched pixel, then clipped so the temporary image is no
    // larger than what can be seen.
    const QRect area = t.mapRect(target).toAlignedRect() & device->rect();
    if (area.isEmpty())
        return;
    QImage scaled(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (scaled.isNull()) {
        painter.drawImage(target, image);
        return;
    }
    scaled.fill(Qt::transparent);
    {
        QPainter sp(&scaled);
        sp.setRenderHints(painter.renderHints());
        // The shift follows the painter's own transform, so the device pixel at the area's corner
        // lands on 0, 0 of the temporary image.
        sp.setTransform(t * QTransform::fromTranslate(-area.left(), -area.top()));
        sp.drawImage(target, image);
    }
    painter.save();
    // The area is already in device pixels, so the scale must not apply again. Opacity survives
    // the reset and is applied once, here, since sp painted at full strength.
    painter.resetTransform();
    drawUnscaled(painter, area.topLeft(), scaled);
    painter.restore();
}

// Strides are in bytes and opacity is 0 to 255. With opaque set, the source's top byte is ignored
// and taken as 255.
void fadedOver(std::uint32_t *destination, qsizetype destinationStride, const std::uint32_t *source,
               qsizetype sourceStride, int width, int height, std::uint32_t opacity, bool opaque)
{
    const std::uint32_t fill = opaque ? 0xff000000u : 0;
    // An opaque pixel is a weighted mean of the two, in 256ths.
    const std::uint32_t sw = opacity + (opacity >> 7), dw = 256 - sw;
    for (int y = 0; y < height; ++y) {
        auto *d = reinterpret_cast<std::uint32_t *>(reinterpret_cast<uchar *>(destination) + y * destinationStride);
        const auto *s = reinterpret_cast<const std::uint32_t *>(reinterpret_cast<const uchar *>(source) + y * sourceStride);
        int x = 0;
#if defined(__x86_64__) || defined(__i386__)
        if (hasAvx2())
            x = opacity == 255 ? fadedOverAvx2<true>(d, s, width, opacity, fill)
                               : fadedOverAvx2<false>(d, s, width, opacity, fill);
#endif
#if defined(__SSE2__)
        // Four pixels at a time. Opaque ones (most of a band or a card) take
        // one multiply per channel; others the lanes' rounding.
        const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
        const __m128i o = _mm_set1_epi16(short(opacity)), alpha = _mm_set1_epi32(int(fill));
        const __m128i sw4 = _mm_set1_epi16(short(sw)), dw4 = _mm_set1_epi16(short(dw));
        const __m128i opaqueAlpha = _mm_set1_epi32(int(0xff000000u));
        const auto mix = [&](__m128i s16, __m128i d16) {
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s16, sw4), _mm_mullo_epi16(d16, dw4)), 8);
        };
        const auto under = [&](__m128i d16, __m128i s16) {
            return _mm_add_epi16(s16, lanes::scale(d16, _mm_sub_epi16(full, lanes::alphas(s16))));
        };
        for (; x + 4 <= width; x += 4) {
            const __m128i sp = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + x)), alpha);
            const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + x));
            const __m128i slo = _mm_unpacklo_epi8(sp, zero), shi = _mm_unpackhi_epi8(sp, zero);
            const __m128i dlo = _mm_unpacklo_epi8(dp, zero), dhi = _mm_unpackhi_epi8(dp, zero);
            __m128i lo, hi;
            // The same three cases as in the AVX2 kernel, now decided for four pixels, so its
            // leftovers blend alike.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sp, opaqueAlpha), opaqueAlpha)) == 0xffff) {
                lo = mix(slo, dlo);
                hi = mix(shi, dhi);
            } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(sp, zero)) == 0xffff) {
                // Clear runs (around a rounded card or a logo) change nothing.
                continue;
            } else {
                lo = under(dlo, lanes::scale(slo, o));
                hi = under(dhi, lanes::scale(shi, o));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + x), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; x < width; ++x) {
            const std::uint32_t px = s[x] | fill;
            if (px >= 0xff000000u) {
                // Two channels per multiply: the weights make 256, so no lane overflows.
                const std::uint32_t dp = d[x];
                const std::uint32_t rb = ((px & 0x00ff00ffu) * sw + (dp & 0x00ff00ffu) * dw) >> 8;
                // These two channels were shifted down by 8 to be multiplied, and the mean needs
                // another 8 down; leaving the product unshifted puts them back in their own bytes,
                // and the mask drops the fractions.
                const std::uint32_t ga = ((px >> 8) & 0x00ff00ffu) * sw + ((dp >> 8) & 0x00ff00ffu) * dw;
                d[x] = (rb & 0x00ff00ffu) | (ga & 0xff00ff00u);
                continue;
            }
            // Fades the source first and then makes room by its faded alpha. A pixel that fades to
            // zero leaves the destination unwritten.
            const std::uint32_t sp = lanes::scalePixel(px, opacity);
            if (sp != 0)
                d[x] = sp + lanes::scalePixel(d[x], 255 - (sp >> 24));
        }
    }
}

} // namespace tvx
