#pragma once

#include <QtGlobal>

namespace tvx::conversion {

// 8-bit 4:2:2 Cb Y0 Cr Y1, BT.709 video range, to BGRA with alpha 255.
// Rows [firstRow, endRow) only, so a picture can be split among threads.
void uyvyToBgra(const uchar *src, int srcStride, uchar *dst, int dstStride, int width, int height);
void uyvyToBgraRows(const uchar *src, int srcStride, uchar *dst, int dstStride, int width, int firstRow,
                    int endRow);

} // namespace tvx::conversion
