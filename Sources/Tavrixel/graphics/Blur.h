#pragma once

#include <QImage>

namespace tvx {

// A Gaussian-like blur (three box passes) of a premultiplied ARGB image in
// place; `sigma` in pixels. Used for soft drop shadows.
void blurImage(QImage &image, double sigma);

} // namespace tvx
