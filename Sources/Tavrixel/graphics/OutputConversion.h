#pragma once

#include <QtGlobal>

// Pixel conversions for the outputs. Sources are BGRA in memory with
// premultiplied alpha unless said otherwise.
namespace tvx::conversion {

// 8-bit 4:2:2 Cb Y Cr Y (UYVY), BT.709 video range. The premultiplied colours
// are converted as they are, so the picture is the graphics over black; alpha
// is dropped. An odd last pixel takes its chroma alone.
void bgraToUyvy(const uchar *src, int srcStride, uchar *dst, int dstStride, int width, int height);

// Video black in 4:2:2: Y 16, Cb and Cr 128.
void fillUyvyBlack(uchar *dst, int dstStride, int width, int height);

// Straight alpha in place: each colour times 255 / alpha, rounded; alpha 0
// stays all zero.
void unpremultiply(uchar *bgra, int stride, int width, int height);

// The key picture: each pixel's alpha as grey (B = G = R = alpha), alpha 255.
void alphaToLuma(const uchar *src, int srcStride, uchar *dst, int dstStride, int width, int height);

// Copies rows, min(srcStride, dstStride) bytes each; the destination keeps
// any bytes beyond that.
void copyRows(const uchar *src, int srcStride, uchar *dst, int dstStride, int height);

} // namespace tvx::conversion
