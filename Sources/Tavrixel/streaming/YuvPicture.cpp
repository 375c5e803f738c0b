/*
 * Turns 32-bit BGRA pictures into planar 4:2:0 frames with integer arithmetic, two rows at a time.
 * convert() checks the size, has prepare() keep a buffer pool for it, wraps a pooled buffer in a
 * frame and fills it through convertRows(). That uses SSE2 for runs of sixteen pixels where
 * available and convertBlock() for the rest, with the same constants and shifts in both. Finished
 * pictures share their frame by reference count, and the buffer returns to the pool when the last
 * reference goes.
 */
#include "streaming/YuvPicture.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <vector>

namespace tvx {

namespace {

// BT.709 video range in 2^-14: Y from B, G, R; Cb and Cr from the sum of a
// 2 × 2 block (hence 2^-16 there).
constexpr int yB = 1016, yG = 10064, yR = 2992;
// Each chroma row sums to zero, so any grey gives exactly 128 in both planes.
constexpr int uB = 7196, uG = -5547, uR = -1649;
constexpr int vB = -660, vG = -6536, vR = 7196;
// The offset 16 plus one half, so that the shift rounds to nearest. White gives 255 × 14072 +
// 270336 = 3858696, and shifted right by 14 that is 235; black gives 16.
constexpr int yRound = (16 << 14) + (1 << 13);
// The same for chroma, with offset 128. A block of pure blue sums to 1020, and 1020 × 7196 +
// 8421376 shifted right by 16 is 240.
constexpr int cRound = (128 << 16) + (1 << 15);

inline std::uint8_t clamp8(int v) { return std::uint8_t(std::clamp(v, 0, 255)); }

// Two pixels of each of two rows (B, G, R, A bytes) into two luma samples per
// row and one chroma pair.
void convertBlock(const std::uint8_t *a, const std::uint8_t *b, std::uint8_t *ya, std::uint8_t *yb, std::uint8_t *u,
                  std::uint8_t *v)
{
    for (int i = 0; i < 2; ++i) {
        const std::uint8_t *p = a + 4 * i, *q = b + 4 * i;
        ya[i] = clamp8((p[0] * yB + p[1] * yG + p[2] * yR + yRound) >> 14);
        yb[i] = clamp8((q[0] * yB + q[1] * yG + q[2] * yR + yRound) >> 14);
    }
    const int sb = a[0] + a[4] + b[0] + b[4], sg = a[1] + a[5] + b[1] + b[5], sr = a[2] + a[6] + b[2] + b[6];
    *u = clamp8((sb * uB + sg * uG + sr * uR + cRound) >> 16);
    *v = clamp8((sb * vB + sg * vG + sr * vR + cRound) >> 16);
}

#if defined(__SSE2__)

// Pixels as 16-bit lanes B G R A; a multiply-add with (kB, kG, kR, 0) gives
// two partial sums per pixel, added here: four pixels' sums from two registers.
inline __m128i pairSums(__m128i a, __m128i b)
{
    // The float shuffle only moves bits. It gathers the B+G sums (even lanes) and the R+A sums
    // (odd lanes) of both registers, and their addition leaves pixels 0 to 3 in order.
    const __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
    return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))),
                         _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))));
}

inline __m128i coefficients(int b, int g, int r)
{
    // The zero in every fourth lane drops alpha. The multiply-add takes signed 16-bit factors, so
    // each coefficient must stay within 32767.
    return _mm_setr_epi16(short(b), short(g), short(r), 0, short(b), short(g), short(r), 0);
}

#endif

// Rows `a` and `b` (the pair starting at an even row), `width` even.
void convertRows(const std::uint8_t *a, const std::uint8_t *b, int width, std::uint8_t *ya, std::uint8_t *yb,
                 std::uint8_t *u, std::uint8_t *v)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i ky = coefficients(yB, yG, yR), ku = coefficients(uB, uG, uR), kv = coefficients(vB, vG, vR);
    const __m128i yr = _mm_set1_epi32(yRound), cr = _mm_set1_epi32(cRound);
    // Sixteen pixels of each row per round: 2 × 16 luma and 8 chroma pairs.
    for (; x + 16 <= width; x += 16) {
        __m128i lo[2][4], hi[2][4];
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 4; ++k) {
                const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i *>((r ? b : a) + 4 * (x + 4 * k)));
                // Widened to 16 bits: lo holds the first two of the four pixels and hi the last
                // two.
                lo[r][k] = _mm_unpacklo_epi8(px, zero);
                hi[r][k] = _mm_unpackhi_epi8(px, zero);
            }
        for (int r = 0; r < 2; ++r) {
            __m128i y4[4];
            for (int k = 0; k < 4; ++k)
                y4[k] = _mm_srai_epi32(
                    _mm_add_epi32(pairSums(_mm_madd_epi16(lo[r][k], ky), _mm_madd_epi16(hi[r][k], ky)), yr), 14);
            // The packs keep pixel order and saturate to 0..255, as clamp8 does.
            const __m128i y16 = _mm_packus_epi16(_mm_packs_epi32(y4[0], y4[1]), _mm_packs_epi32(y4[2], y4[3]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>((r ? yb : ya) + x), y16);
        }
        // Each 2 × 2 block summed: the two rows, then the pixel pairs.
        __m128i blocks[4];
        for (int k = 0; k < 4; ++k) {
            // Four bytes add up to at most 1020, so the 16-bit lanes cannot overflow.
            const __m128i l = _mm_add_epi16(lo[0][k], lo[1][k]), h = _mm_add_epi16(hi[0][k], hi[1][k]);
            // Shifting by 8 bytes lays the second pixel over the first, so each low half holds one
            // block's B, G, R, A sums. Every register then carries two blocks, and the four carry
            // eight.
            blocks[k] = _mm_unpacklo_epi64(_mm_add_epi16(l, _mm_srli_si128(l, 8)), _mm_add_epi16(h, _mm_srli_si128(h, 8)));
        }
        const auto chroma = [&](__m128i k, int first) {
            return _mm_srai_epi32(
                _mm_add_epi32(pairSums(_mm_madd_epi16(blocks[first], k), _mm_madd_epi16(blocks[first + 1], k)), cr), 16);
        };
        // The low eight bytes are Cb and the high eight Cr, stored to their planes separately
        // below.
        const __m128i uv = _mm_packus_epi16(_mm_packs_epi32(chroma(ku, 0), chroma(ku, 2)),
                                            _mm_packs_epi32(chroma(kv, 0), chroma(kv, 2)));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(u + x / 2), uv);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(v + x / 2), _mm_srli_si128(uv, 8));
    }
#endif
    // Takes what is left of the row, or the whole row without SSE2. A width of 1080 leaves 8
    // pixels after 67 rounds, so four blocks.
    for (; x < width; x += 2)
        convertBlock(a + 4 * x, b + 4 * x, ya + x, yb + x, u + x / 2, v + x / 2);
}

} // namespace

int YuvPicture::width() const { return frame_ ? frame_->width : 0; }
int YuvPicture::height() const { return frame_ ? frame_->height : 0; }

YuvConverter::~YuvConverter() { release(); }

void YuvConverter::release()
{
    // Pictures still held by encoders keep their buffers; the pool goes with the last one.
    av_buffer_pool_uninit(&pool_);
    width_ = height_ = 0;
}

bool YuvConverter::prepare(int width, int height)
{
    // The pool is kept while the size stays the same. After a failure below, pool_ is null, so the
    // next call tries again.
    if (pool_ && width == width_ && height == height_)
        return true;
    release();
    // The row alignment of 32 must match the one given to av_image_fill_arrays in convert(), or
    // the planes would not fit the buffer. A width of 1080 takes 1088 bytes per luma row and 544
    // per chroma row.
    const int size = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width, height, 32);
    if (size <= 0)
        return false;
    pool_ = av_buffer_pool_init(size_t(size), nullptr);
    if (!pool_)
        return false;
    width_ = width;
    height_ = height;
    return true;
}

void YuvConverter::reserve(int width, int height, int count)
{
    if (width < 2 || height < 2 || (width | height) & 1 || !prepare(width, height))
        return;
    // All buffers are held at once before any goes back; returned one by one, the pool would hand
    // out the same one each time.
    std::vector<AVBufferRef *> taken;
    for (int i = 0; i < count; ++i) {
        AVBufferRef *buffer = av_buffer_pool_get(pool_);
        if (!buffer)
            break;
        std::memset(buffer->data, 0, buffer->size);
        taken.push_back(buffer);
    }
    for (AVBufferRef *buffer : taken)
        av_buffer_unref(&buffer);
}

YuvPicture YuvConverter::convert(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32:
        return convert(image.constBits(), image.width(), image.height(), int(image.bytesPerLine()));
    default:
        return {};
    }
}

YuvPicture YuvConverter::convert(const std::uint8_t *bgra, int width, int height, int stride)
{
    // Dropped first, so a failure below leaves last() null, and the old buffer can be reused at
    // once if nobody else holds it.
    last_ = {};
    if (!bgra || width < 2 || height < 2 || (width | height) & 1 || !prepare(width, height))
        return {};
    // The deleter frees the frame and with it this picture's reference to the pooled buffer.
    std::shared_ptr<AVFrame> dst(av_frame_alloc(), [](AVFrame *f) { av_frame_free(&f); });
    if (!dst)
        return {};
    dst->format = AV_PIX_FMT_YUV420P;
    dst->width = width;
    dst->height = height;
    // These tags describe what the coefficients above produce, so the two must change together.
    dst->color_range = AVCOL_RANGE_MPEG;
    dst->colorspace = AVCOL_SPC_BT709;
    dst->color_primaries = AVCOL_PRI_BT709;
    dst->color_trc = AVCOL_TRC_BT709;
    dst->buf[0] = av_buffer_pool_get(pool_);
    if (!dst->buf[0])
        return {};
    av_image_fill_arrays(dst->data, dst->linesize, dst->buf[0]->data, AV_PIX_FMT_YUV420P, width, height, 32);
    for (int y = 0; y < height; y += 2) {
        // The height is even, so row `a` always has a second row below it.
        const std::uint8_t *a = bgra + std::ptrdiff_t(y) * stride;
        convertRows(a, a + stride, width, dst->data[0] + std::ptrdiff_t(y) * dst->linesize[0],
                    dst->data[0] + std::ptrdiff_t(y + 1) * dst->linesize[0], dst->data[1] + std::ptrdiff_t(y / 2) * dst->linesize[1],
                    dst->data[2] + std::ptrdiff_t(y / 2) * dst->linesize[2]);
    }
    last_ = YuvPicture(std::move(dst));
    return last_;
}

} // namespace tvx
