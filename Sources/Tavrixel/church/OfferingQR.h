#pragma once

#include "church/ChurchSettings.h"

#include <QImage>
#include <QString>

#include <optional>

namespace tvx {

// The offering card's QR, rebuilt only when the payment text changes: the
// settings push asks it on every push and stores a returned image (null for
// no QR) in the on-air state. Main thread only.
class OfferingQR final {
public:
    static constexpr int pixels = 900;

    // A new image when the payment text differs from the last one built;
    // nothing when it is unchanged. A PIX source with settings that make no
    // valid text gives a null image and a `problem`, and so does a PIX
    // source while the typed amount is `refusedAmount` (its reason).
    std::optional<QImage> refresh(const OfferingSettings &offering, const QString &refusedAmount = {});

    // The payment text of the image last handed out; empty for none.
    const QString &key() const { return key_; }
    // Why the PIX settings make no text (Portuguese); empty when they do.
    const QString &problem() const { return problem_; }

private:
    QString key_;
    QString problem_;
};

} // namespace tvx
