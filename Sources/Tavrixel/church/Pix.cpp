#include "church/Pix.h"

#include <QRegularExpression>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace tvx {

namespace {

// Fixed by the PIX standard for the merchant account's field "00".
constexpr QLatin1StringView arrangement("br.gov.bcb.pix");

// A field's length is written in two digits: longer values break the text.
constexpr int maxFieldBytes = 99;
// Field "54" holds at most 13 characters.
constexpr int maxAmountChars = 13;
// Area code and number after "+55".
constexpr int minPhoneDigits = 10;

QString onlyDigits(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits;
}

int bytes(const QString &text)
{
    return int(text.toUtf8().size());
}

// Printable ASCII without the space: what a key may carry in the text.
bool keyCharactersValid(const QString &key)
{
    for (const QChar c : key)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    return true;
}

// Returns false so that a check can report and leave in one statement. The pointer is written only
// on failure, so a caller that reuses its string must clear it first.
bool fail(QString *problem, const QString &message)
{
    if (problem)
        *problem = message;
    return false;
}

bool keyValid(const QString &key, PixKeyType type, QString *problem)
{
    // Expects a key that normalizedKey has already shaped. A phone left without digits is just
    // "+55" and stops here.
    if (key.size() < 5)
        return fail(problem, QStringLiteral("A chave PIX é curta demais."));
    if (!keyCharactersValid(key))
        return fail(problem, QStringLiteral("A chave PIX tem caracteres que o PIX não aceita."));
    // The 3 is the length of "+55", so ten digits or more must follow it.
    if (type == PixKeyType::phone && key.size() - 3 < minPhoneDigits)
        return fail(problem, QStringLiteral("A chave PIX de telefone precisa do DDD e do número."));
    // "0014" + arrangement + "01" + two length digits come before the key.
    const int room = maxFieldBytes - bytes(Pix::field(QStringLiteral("00"), arrangement)) - 4;
    // The arrangement's field takes 4 + 14 = 18 bytes and the key's own id and length 4 more,
    // which leaves 99 - 18 - 4 = 77 bytes for the key.
    if (bytes(key) > room)
        return fail(problem, QStringLiteral("A chave PIX passa de %1 bytes.").arg(room));
    return true;
}

// The amount with a point whatever the locale; empty when it rounds to zero.
std::optional<QString> amountText(double amount, QString *problem)
{
    // NaN compares false with everything, so it needs the isfinite test to be refused.
    if (!std::isfinite(amount) || amount < 0) {
        fail(problem, QStringLiteral("O valor do PIX precisa ser um número positivo."));
        return std::nullopt;
    }
    if (amount >= 1e13) {
        fail(problem, QStringLiteral("O valor do PIX é grande demais."));
        return std::nullopt;
    }
    const QString text = QString::number(amount, 'f', 2);
    // The longest amount that fits is 9999999999.99, which has exactly 13 characters.
    // 10000000000.00 has 14 and is refused.
    if (text.size() > maxAmountChars) {
        fail(problem, QStringLiteral("O valor do PIX é grande demais."));
        return std::nullopt;
    }
    // An empty string means that no amount is fixed, which differs from the nullopt of an error:
    // payload then leaves out field "54". An amount of 0.004 ends here too.
    return text == QStringLiteral("0.00") ? QString() : text;
}

} // namespace

QString Pix::normalizedKey(const QString &key, PixKeyType type)
{
    const QString trimmed = key.trimmed();
    switch (type) {
    case PixKeyType::email:
    case PixKeyType::random: return trimmed.toLower();
    case PixKeyType::cnpj:
    case PixKeyType::cpf: return onlyDigits(trimmed);
    case PixKeyType::phone: break;
    }
    QString digits = onlyDigits(trimmed);
    // The country code is removed only when at least ten digits remain after it. An 11-digit
    // number whose area code is 55 therefore keeps its first two digits, while a 13-digit one
    // loses them and gets them back with the "+".
    if (digits.startsWith(QStringLiteral("55")) && digits.size() >= 12)
        digits.remove(0, 2);
    return QStringLiteral("+55") + digits;
}

QString Pix::field(const QString &id, const QString &value)
{
    // The padding never shortens: "BR" under id "58" gives "5802BR", but a value over 99 bytes
    // would get a three-digit length and shift all that follows. Callers must keep values within
    // maxFieldBytes.
    return id + QString::number(bytes(value)).rightJustified(2, u'0') + value;
}

QString Pix::plain(const QString &text, int max)
{
    // Decomposition splits an accented letter into its base and a combining mark, and the filter
    // drops the mark: "São José" becomes "SAO JOSE". Without it the whole letter would be lost.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString kept;
    for (const QChar c : decomposed) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u' ')
            kept += c;
    }
    kept = kept.toUpper();
    qsizetype from = 0;
    qsizetype to = kept.size();
    while (from < to && kept.at(from) == u' ')
        ++from;
    while (to > from && kept.at(to - 1) == u' ')
        --to;
    // A negative length would make mid return the whole rest, so max is held at 0 or above. Only
    // ASCII is left by now, so characters and bytes count the same.
    return kept.mid(from, std::min<qsizetype>(to - from, std::max(max, 0)));
}

std::uint16_t Pix::crc16(const QString &text)
{
    std::uint16_t crc = 0xFFFF;
    for (const char byte : text.toUtf8()) {
        // Each byte enters at the top of the register, and its eight bits are then shifted out
        // highest first.
        crc ^= std::uint16_t(std::uint8_t(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
    }
    return crc;
}

std::optional<double> Pix::parseAmount(const QString &typed)
{
    QString text = typed.trimmed();
    if (text.startsWith(QLatin1String("R$")))
        text = text.mid(2).trimmed();
    // Text that was blank from the start means 0, but a lone "R$" is not an amount and gives
    // nothing.
    if (text.isEmpty())
        return typed.trimmed().isEmpty() ? std::optional<double>(0) : std::nullopt;
    // Reais with points between thousands and a comma before the cents, or
    // a lone point before the cents as a keyboard's number pad gives.
    static const QRegularExpression &brazilian =
        *new QRegularExpression(QStringLiteral(R"(^(\d{1,3}(\.\d{3})+|\d+)(,\d{1,2})?$)"));
    static const QRegularExpression &point = *new QRegularExpression(QStringLiteral(R"(^\d+\.\d{1,2}$)"));
    // One or two digits after a lone point are cents, so "1.23" is 1.23. Three are a thousands
    // group, so "1.234" goes on to the other pattern and becomes 1234.
    if (point.match(text).hasMatch())
        return text.toDouble();
    if (!brazilian.match(text).hasMatch())
        return std::nullopt;
    // The thousands points must go before the comma becomes a point: "1.234,56" turns into
    // "1234,56" and then "1234.56".
    text.remove(u'.');
    text.replace(u',', u'.');
    return text.toDouble();
}

std::optional<QString> Pix::payload(const OfferingSettings &o, QString *problem)
{
    const QString key = normalizedKey(o.pixKey, o.pixKeyType);
    if (!keyValid(key, o.pixKeyType, problem))
        return std::nullopt;
    const std::optional<QString> amount = amountText(o.pixAmount, problem);
    if (!amount)
        return std::nullopt;

    QString account = field(QStringLiteral("00"), arrangement) + field(QStringLiteral("01"), key);
    const QString description = plain(o.pixDescription, 40);
    // The 4 is the description's own id and length. It goes in whole or not at all: a 36-byte key
    // makes the account 58 bytes, so 37 bytes of description fit and 38 do not.
    if (!description.isEmpty() && bytes(account) + 4 + bytes(description) <= maxFieldBytes)
        account += field(QStringLiteral("02"), description);

    // The holder steps in only when pixName itself is empty. A name with no usable characters
    // becomes "IGREJA" instead.
    QString name = plain(o.pixName.isEmpty() ? o.holder : o.pixName, 25);
    if (name.isEmpty())
        name = QStringLiteral("IGREJA");
    QString city = plain(o.pixCity, 15);
    if (city.isEmpty())
        city = QStringLiteral("BRASIL");

    QString text = field(QStringLiteral("00"), QStringLiteral("01")) + field(QStringLiteral("26"), account) +
                   field(QStringLiteral("52"), QStringLiteral("0000")) +
                   field(QStringLiteral("53"), QStringLiteral("986"));
    if (!amount->isEmpty())
        text += field(QStringLiteral("54"), *amount);
    // The checksum field's id and length, "6304", are added before crc16 runs, because the
    // checksum covers them as well.
    text += field(QStringLiteral("58"), QStringLiteral("BR")) + field(QStringLiteral("59"), name) +
            field(QStringLiteral("60"), city) +
            field(QStringLiteral("62"), field(QStringLiteral("05"), QStringLiteral("***"))) +
            QStringLiteral("6304");
    // Zero-padded to the four digits that "6304" announces: 0x1A3 is written "01A3". Only the
    // checksum is upper-cased, as the key may hold lower-case letters.
    return text + QStringLiteral("%1").arg(crc16(text), 4, 16, QChar(u'0')).toUpper();
}

QImage Pix::qrImage(const QString &text, int pixels)
{
    const QByteArray data = text.toUtf8();
    if (data.isEmpty())
        return {};
    // Version 0 lets libqrencode choose the smallest symbol that holds the data. The code it
    // returns must be released with QRcode_free, which the deleter does on every return.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code || code->width <= 0)
        return {};
    const int modules = code->width;
    // Whole-number division keeps the image within pixels: at 900, 49 modules scale by 18 to 882.
    // The floor of 1 means that a grid wider than pixels is returned at its own size.
    const int scale = std::max(pixels / modules, 1);
    QImage grid(modules, modules, QImage::Format_ARGB32_Premultiplied);
    if (grid.isNull())
        return {};
    for (int y = 0; y < modules; ++y) {
        auto *row = reinterpret_cast<QRgb *>(grid.scanLine(y));
        // In libqrencode's module bytes only the lowest bit tells black from white; the others
        // describe the module's role and must be masked off.
        for (int x = 0; x < modules; ++x)
            row[x] = (code->data[y * modules + x] & 1) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    // A whole-number nearest-neighbour scale keeps every module sharp and equal.
    return grid.scaled(modules * scale, modules * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace tvx
