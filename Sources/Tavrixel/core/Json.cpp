/*
 * Turns JSON values into typed fields without throwing, and gathers what went wrong as lines for
 * the operator. A typed read checks presence, then type, then range, and writes its output only
 * once all have passed. Failures go through fail() and note() into the Issues object, which merges
 * reasons about the same unit. The narrower reads build on the double and text ones, so a failure
 * there is already noted when they return false.
 */
#include "core/Json.h"

#include "core/LongTexts.h"

#include <QLocale>
#include <QTimeZone>

namespace tvx::json {

namespace {
// Allocated once and never freed, so it can still be used while other statics are destroyed at
// exit.
const QDateTime &kReferenceDate = *new QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());

// "estado.match.events[1]" of "estado.match.events[1]: falta \"side\"".
QString unitOf(const QString &reason)
{
    // The first ": " ends the unit; later ones belong to the reason's text. Without one the unit
    // is empty, and add() then merges nothing.
    const qsizetype colon = reason.indexOf(QStringLiteral(": "));
    return colon < 0 ? QString() : reason.left(colon);
}

// `inner` is `outer` itself or one of its fields or elements.
bool within(const QString &inner, const QString &outer)
{
    if (outer.isEmpty() || !inner.startsWith(outer))
        return false;
    // A shared prefix is not enough: "estado.matchClock" starts with "estado.match", but the next
    // character is "C", so it is a sibling and not a part. Comparing sizes first keeps at() inside
    // the string.
    return inner.size() == outer.size() || inner.at(outer.size()) == u'.' || inner.at(outer.size()) == u'[';
}

// "home: não é um número" of a reason about "….stats[0].home" on the line of "….stats[0]".
QString partOf(const QString &reason, const QString &unit, const QString &outer)
{
    QString part = unit.mid(outer.size());
    if (part.startsWith(u'.'))
        part.remove(0, 1);
    // Skips the unit and the two characters of ": ", so the reason must have a unit; add() calls
    // this only for those that do.
    const QString what = reason.mid(unit.size() + 2);
    return part.isEmpty() ? what : part + QStringLiteral(": ") + what;
}

QString superscript(int n)
{
    static const char16_t digits[] = u"⁰¹²³⁴⁵⁶⁷⁸⁹";
    QString out = n < 0 ? QStringLiteral("⁻") : QString();
    // The sign is already written, so abs leaves digits only, each an index into the table: 18
    // gives "¹⁸".
    for (const QChar c : QString::number(std::abs(n)))
        out += QChar(digits[c.digitValue()]);
    return out;
}
} // namespace

// Keeps the rule that no line's unit lies within another's. A reason joins the line that already
// covers it; failing that, it takes in the lines about its own parts; failing that, it becomes a
// new line.
void Issues::add(const QString &reason)
{
    const QString unit = unitOf(reason);
    if (unit.isEmpty()) {
        reasons << reason;
        return;
    }
    for (QString &line : reasons) {
        const QString outer = unitOf(line);
        if (within(unit, outer)) {
            line += QStringLiteral("; ") + partOf(reason, unit, outer);
            return;
        }
    }
    QStringList parts;
    qsizetype at = -1;
    // The index stays put after a removal, because the next line has slid into its place.
    for (qsizetype i = 0; i < reasons.size();) {
        const QString inner = unitOf(reasons[i]);
        if (!within(inner, unit)) {
            ++i;
            continue;
        }
        parts << partOf(reasons[i], inner, unit);
        reasons.removeAt(i);
        // Remembers where the first absorbed line stood, so the merged line appears there and not
        // at the end.
        at = at < 0 ? i : at;
    }
    // With "a.b[0].x: ruim" already stored, adding "a.b[0]: falta" gives "a.b[0]: falta (x:
    // ruim)".
    const QString line = parts.isEmpty() ? reason : reason + QStringLiteral(" (") + parts.join(QStringLiteral("; ")) + u')';
    reasons.insert(at < 0 ? reasons.size() : at, line);
}

QString displayNumber(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("indefinido") : QStringLiteral("infinito");
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    if (std::abs(value) < 1e15) {
        // 86400 prints as "86.400,000000"; the loop stops at the comma, so zeros of the whole part
        // survive, and the comma goes next.
        QString text = brazil.toString(value, 'f', 6);
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(brazil.decimalPoint()))
            text.chop(1);
        // A tiny negative such as -0.0000001 rounds to "-0,000000" and would be left as "-0".
        return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
    }
    int exponent = int(std::floor(std::log10(std::abs(value))));
    double mantissa = value / std::pow(10.0, exponent);
    // For 9.999e15 the mantissa 9.999 would print as "10,00"; dividing again gives "1,00 × 10¹⁶".
    if (std::abs(std::round(mantissa * 100) / 100) >= 10) {  // 9,999… rounds up to 10,00
        mantissa /= 10;
        ++exponent;
    }
    return brazil.toString(mantissa, 'f', 2) + QStringLiteral(" × 10") + superscript(exponent);
}

QString uuidString(const QUuid &id)
{
    // Upper-casing the Latin-1 bytes costs half of doing it on the QString.
    return QString::fromLatin1(id.toByteArray(QUuid::WithoutBraces).toUpper());
}

std::optional<QUuid> uuidFromString(const QString &text)
{
    // The shape is checked by hand because QUuid::fromString also takes forms with braces.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = text[i].unicode();
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphen ? c != u'-' : !hex)
            return std::nullopt;
    }
    const QUuid id = QUuid::fromString(text);
    // A null QUuid is also what a failed parse returns, so the all-zero UUID is refused as well.
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

double dateToJson(const QDateTime &date)
{
    return double(kReferenceDate.msecsTo(date)) / 1000.0;
}

QDateTime dateFromJson(double seconds)
{
    // Rounding undoes the binary error of dividing by 1000 in dateToJson, where truncation could
    // lose a millisecond. The result is in local time.
    return kReferenceDate.addMSecs(qint64(std::llround(seconds * 1000.0))).toLocalTime();
}

bool Reader::has(const QString &key) const
{
    const QJsonValue v = object_.value(key);
    return !v.isUndefined() && !v.isNull();
}

void Reader::note(const QString &reason)
{
    if (issues_)
        issues_->add(reason);
}

// Returns false in every case, so a read can note its reason and leave in one statement.
bool Reader::fail(const QString &key, const QString &why)
{
    note(context_ + "." + key + ": " + why + QStringLiteral("; mantido o valor padrão"));
    return false;
}

bool Reader::read(const QString &key, double &out, double min, double max)
{
    if (!has(key))
        return false;
    const QJsonValue v = object_.value(key);
    if (!v.isDouble())
        return fail(key, QStringLiteral("não é um número"));
    const double d = v.toDouble();
    if (!std::isfinite(d))
        return fail(key, QStringLiteral("número não finito"));
    // Both limits are themselves accepted.
    if (d < min || d > max)
        return fail(key, QStringLiteral("fora do intervalo (%1)").arg(displayNumber(d)));
    out = d;
    return true;
}

bool Reader::read(const QString &key, int &out, int min, int max)
{
    double d = 0;
    if (!read(key, d, double(min), double(max)))
        return false;
    // JSON has one number type, so 2.0 passes as 2 while 2.5 is refused.
    if (d != std::floor(d))
        return fail(key, QStringLiteral("não é um número inteiro"));
    out = int(d);
    return true;
}

bool Reader::read(const QString &key, qint64 &out)
{
    double d = 0;
    // Beyond 2^53 a JSON double can no longer hold every integer exactly.
    if (!read(key, d, -9007199254740992.0, 9007199254740992.0))
        return false;
    if (d != std::floor(d))
        return fail(key, QStringLiteral("não é um número inteiro"));
    out = qint64(d);
    return true;
}

bool Reader::read(const QString &key, bool &out)
{
    if (!has(key))
        return false;
    const QJsonValue v = object_.value(key);
    if (!v.isBool())
        return fail(key, QStringLiteral("não é verdadeiro/falso"));
    out = v.toBool();
    return true;
}

bool Reader::read(const QString &key, QString &out)
{
    if (!has(key))
        return false;
    const QJsonValue v = object_.value(key);
    if (!v.isString())
        return fail(key, QStringLiteral("não é um texto"));
    out = v.toString();
    LongTexts::restore(out);
    return true;
}

bool Reader::read(const QString &key, QUuid &out)
{
    QString text;
    if (!read(key, text))
        return false;
    const std::optional<QUuid> id = uuidFromString(text);
    if (!id)
        return fail(key, QStringLiteral("identificador inválido"));
    out = *id;
    return true;
}

bool Reader::read(const QString &key, std::optional<QUuid> &out)
{
    QUuid id;
    if (!read(key, id))
        return false;
    out = id;
    return true;
}

// An absent or null key leaves the optional as it was, so null in a file does not clear a value
// already there.
bool Reader::read(const QString &key, std::optional<QString> &out)
{
    QString text;
    if (!read(key, text))
        return false;
    out = text;
    return true;
}

bool Reader::read(const QString &key, std::optional<double> &out)
{
    double d = 0;
    if (!read(key, d))
        return false;
    out = d;
    return true;
}

bool Reader::read(const QString &key, QDateTime &out)
{
    double seconds = 0;
    // About ±10,000 years around 2001 keeps the millisecond count in range.
    if (!read(key, seconds, -3.0e11, 3.0e11))
        return false;
    out = dateFromJson(seconds);
    return true;
}

bool Reader::read(const QString &key, std::optional<QDateTime> &out)
{
    QDateTime date;
    if (!read(key, date))
        return false;
    out = date;
    return true;
}

bool Reader::read(const QString &key, QStringList &out)
{
    if (!has(key))
        return false;
    const QJsonValue v = object_.value(key);
    if (!v.isArray())
        return fail(key, QStringLiteral("não é uma lista"));
    QStringList list;
    for (const QJsonValue &e : v.toArray()) {
        if (e.isString()) {
            list << e.toString();
            LongTexts::restore(list.last());
        } else {
            note(context_ + "." + key + QStringLiteral(": elemento descartado (não é um texto)"));
        }
    }
    // Bad elements do not fail the read: a list holding nothing but numbers replaces the default
    // with an empty list and returns true.
    out = list;
    return true;
}

int saturatingInt(double value, int fallback)
{
    // NaN has to go first: it fails both comparisons below, and converting it to int is undefined.
    // Infinities end at the limits; other values lose their fraction towards zero, so -2.9 gives
    // -2.
    if (std::isnan(value))
        return fallback;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

} // namespace tvx::json
