#include "media/engine/StillImage.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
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
    if (size.isValid() && (size.width() < 1 || size.height() < 1))
        return QStringLiteral("a imagem está vazia");
    return std::nullopt;
}

namespace {
// The size a picture is read at. A JPEG is scaled by the decoder itself in
// eighths, so a big photo is taken at the largest eighth that fits (never
// more than 1/8 smaller than the limit) rather than read whole and shrunk.
QSize readSize(const QSize &size, int longest, bool jpeg)
{
    const int side = std::max(size.width(), size.height());
    const int eighths = jpeg ? longest * 8 / side : 0;
    if (eighths >= 1) {
        auto scaled = [eighths](int v) { return (v * eighths + 7) / 8; };
        return {scaled(size.width()), scaled(size.height())};
    }
    const double f = double(longest) / side;
    return {std::max(1, int(std::lround(size.width() * f))), std::max(1, int(std::lround(size.height() * f)))};
}
} // namespace

QImage StillImage::load(const QString &path, int longest)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Qt's default allocation cap (256 MB) would refuse large photos before
    // they are scaled down; the scaled size below bounds what is kept.
    reader.setAllocationLimit(0);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > longest)
        reader.setScaledSize(readSize(size, longest, reader.format() == "jpeg"));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace::SRgb)
        image.convertToColorSpace(QColorSpace::SRgb);
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

} // namespace tvx
