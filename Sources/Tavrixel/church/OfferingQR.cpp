/*
 * Turns the offering settings into a PIX payment text through Pix and returns a new QR image only
 * when that text differs from the remembered one.
 */
#include "church/OfferingQR.h"

#include "church/Pix.h"

namespace tvx {

std::optional<QImage> OfferingQR::refresh(const OfferingSettings &offering, const QString &refusedAmount)
{
    QString key;
    problem_.clear();
    if (offering.qrSource == OfferingQRSource::pix && !refusedAmount.isEmpty())
        problem_ = refusedAmount;
    else if (offering.qrSource == OfferingQRSource::pix)
        key = Pix::payload(offering, &problem_).value_or(QString());
    // The problem is already updated here, so it can change even when no image is returned.
    if (key == key_)
        return std::nullopt;
    key_ = key;
    return key.isEmpty() ? QImage() : Pix::qrImage(key, pixels);
}

} // namespace tvx
