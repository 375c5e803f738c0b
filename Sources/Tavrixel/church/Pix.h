#pragma once

#include "church/ChurchSettings.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

namespace tvx {

// The PIX "copia e cola" text of a static charge (BR Code) and its QR image.
struct Pix {
    // The key as PIX expects it: trimmed; e-mail and random keys in lower
    // case; CPF and CNPJ digits only; a phone as "+55" and its digits.
    static QString normalizedKey(const QString &key, PixKeyType type);

    // Id, length in UTF-8 bytes (two digits) and value.
    static QString field(const QString &id, const QString &value);

    // Accents folded, only ASCII letters, digits and spaces kept, upper
    // case, trimmed, cut at `max` characters.
    static QString plain(const QString &text, int max);

    // CRC-16/CCITT-FALSE of the UTF-8 bytes.
    static std::uint16_t crc16(const QString &text);

    // The amount in reais of a typed "Valor": "R$ 50,00", "R$50", "50",
    // "50,00", "1.234,56" or "50.00"; empty text is 0 (the payer types it).
    // Nothing for any other text, NaN and infinities among them.
    static std::optional<double> parseAmount(const QString &typed);

    // The text, or nothing when the settings cannot make a valid one; then
    // `problem` (when given) names the field in Portuguese.
    static std::optional<QString> payload(const OfferingSettings &offering, QString *problem = nullptr);

    // A square QR (error correction M) of `text`, the largest whole multiple
    // of its module grid not above `pixels`; null when it cannot be encoded.
    static QImage qrImage(const QString &text, int pixels);
};

} // namespace tvx
