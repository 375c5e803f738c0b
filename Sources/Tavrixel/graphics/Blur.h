#pragma once

#include <QImage>

namespace tvx {

// A Gaussian-like blur (three box passes) of a premultiplied ARGB image in
// place; `sigma` in pixels. Used for soft drop shadows.
void blurImage(QImage &image, double sigma);

// The same blur of a one-channel (Format_Alpha8) image: a quarter of the
// work, for shadows of one colour.
void blurAlpha(QImage &mask, double sigma);

} // namespace tvx
