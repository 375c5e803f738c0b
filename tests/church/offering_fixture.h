#pragma once

// An offering on air with a real PIX key and bank details, and its QR code.

#include "church/ChurchGraphics.h"
#include "church/Pix.h"

namespace tvx::test {

inline OfferingSettings pixOffering(OfferingLayout layout = OfferingLayout::card)
{
    OfferingSettings o;
    o.layout = layout;
    o.pixKeyType = PixKeyType::cnpj;
    o.pixKey = QStringLiteral("12.345.678/0001-95");
    o.pixName = QStringLiteral("Igreja Batista Central");
    o.pixCity = QStringLiteral("São Paulo");
    o.bank = QStringLiteral("Banco do Brasil");
    o.agency = QStringLiteral("0001");
    o.account = QStringLiteral("12345-6");
    return o;
}

inline void putOffering(ChurchGraphics &c, OfferingLayout layout)
{
    c.offering = Fade{1, 1, 0, 0};
    c.offeringSettings = pixOffering(layout);
    c.offeringQR = Pix::qrImage(*Pix::payload(c.offeringSettings), 900);
}

} // namespace tvx::test
