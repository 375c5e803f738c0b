/*
 * Checks whether a file can serve as a still, and loads one scaled down to a longest side, in sRGB
 * and premultiplied ARGB. A passed check reads no pixels, so load can still fail and then gives a
 * null image.
 */
#include "media/StillImage.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace tvx {

std::optional<QString> StillImage::check(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return QStringLiteral("o arquivo não existe");
    QImageReader reader(path);
    if (!reader.canRead())
        return QStringLiteral("o arquivo não é uma imagem que eu consiga abrir");
    const QSize size = reader.size();
    // A format that does not tell its size before decoding gives an invalid one, which is no
    // reason to refuse it.
    if (size.isValid() && (size.width() < 1 || size.height() < 1))
        return QStringLiteral("a imagem está vazia");
    return std::nullopt;
}

QImage StillImage::load(const QString &path, int longest)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Qt's default allocation cap (256 MB) would refuse large photos before
    // they are scaled down; the scaled size below bounds what is kept.
    reader.setAllocationLimit(0);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > longest) {
        // For 6000 x 4000 and a longest side of 3000, f is 0.5 and the result 3000 x 2000; the
        // floor of 1 keeps a very thin image from rounding to nothing.
        const double f = double(longest) / std::max(size.width(), size.height());
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * f))),
                                   std::max(1, int(std::lround(size.height() * f)))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // An image without a colour space is left as it is, since there is nothing to convert from.
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace::SRgb)
        image.convertToColorSpace(QColorSpace::SRgb);
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

} // namespace tvx
