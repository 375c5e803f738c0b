/*
 * Converts single JSON values to and from the plain member types that the record tables use. Each
 * decoder checks the JSON type, then the content, and writes its output only once the value is
 * accepted, so a refused value leaves the caller's default in place. An empty return text means
 * success; otherwise it holds the reason, in Portuguese, for the reader to report. The numeric
 * decoders and the date decoder all pass through decodeNumber, which alone applies the range and
 * clamping rule.
 */
#include "core/FieldTable.h"

#include "core/LongTexts.h"

#include <algorithm>

namespace tvx::fields {

QString decodeNumber(const QJsonValue &v, double &out, const Rule &rule, QString *clamped)
{
    if (v.isString())
        return QStringLiteral("não é um número: \"%1\"").arg(v.toString());
    if (!v.isDouble())
        return QStringLiteral("não é um número");
    double d = v.toDouble();
    // Must come before the range test: a NaN compares false with both limits and would pass it.
    if (!std::isfinite(d))
        return QStringLiteral("número não finito");
    if (d < rule.min || d > rule.max) {
        if (!rule.clamp)
            return QStringLiteral("fora do intervalo (%1)").arg(json::displayNumber(d));
        // With clamped(0, 999), a stored 1200 becomes 999 and the text reports both numbers; with
        // range(0, 999) it was already refused above.
        const double kept = std::clamp(d, rule.min, rule.max);
        if (clamped)
            *clamped = QStringLiteral("fora do intervalo (%1); ajustado para %2")
                           .arg(json::displayNumber(d), json::displayNumber(kept));
        d = kept;
    }
    out = d;
    return {};
}

// The range is checked, and clamped when the rule says so, before the
// conversion, so no text can make an integer overflow.
QString decodeInteger(const QJsonValue &v, qint64 &out, const Rule &rule, double min, double max, QString *clamped)
{
    Rule bounded = rule;
    // The narrower of the rule's range and the type's range wins, and the rule's clamp flag is
    // kept for both.
    bounded.min = std::max(rule.min, min);
    bounded.max = std::min(rule.max, max);
    double d = 0;
    if (QString why = decodeNumber(v, d, bounded, clamped); !why.isEmpty())
        return why;
    // Tested after clamping: under clamped(0, 10), 10.5 is first brought to 10 and accepted, while
    // 3.5 is refused.
    if (d != std::floor(d))
        return QStringLiteral("não é um número inteiro");
    out = qint64(d);
    return {};
}

namespace {
// A clamped value is kept, and the operator is told what was changed.
QString noteClamp(QString why, const QString &clamped, const Place &place)
{
    // A refused value is reported by the caller, so the clamp is noted only when the value was
    // accepted.
    if (why.isEmpty() && !clamped.isEmpty())
        place.note(place.where + QStringLiteral(": ") + clamped);
    return why;
}
} // namespace

QString decode(const QJsonValue &v, double &out, const Rule &rule, const Place &place)
{
    QString clamped;
    // noteClamp takes the text by reference, so it sees what decodeNumber wrote whichever argument
    // is evaluated first.
    return noteClamp(decodeNumber(v, out, rule, &clamped), clamped, place);
}

QString decode(const QJsonValue &v, int &out, const Rule &rule, const Place &place)
{
    // Decoded into a wider integer first; the int limits passed below make the later narrowing
    // lossless.
    qint64 n = 0;
    QString clamped;
    QString why = decodeInteger(v, n, rule, double(std::numeric_limits<int>::min()),
                                double(std::numeric_limits<int>::max()), &clamped);
    if (why.isEmpty())
        out = int(n);
    return noteClamp(why, clamped, place);
}

QString decode(const QJsonValue &v, qint64 &out, const Rule &rule, const Place &place)
{
    // Beyond 2^53 a JSON double can no longer hold every integer exactly.
    QString clamped;
    return noteClamp(decodeInteger(v, out, rule, -9007199254740992.0, 9007199254740992.0, &clamped), clamped, place);
}

QString decode(const QJsonValue &v, bool &out, const Rule &, const Place &)
{
    if (!v.isBool())
        return QStringLiteral("não é verdadeiro/falso");
    out = v.toBool();
    return {};
}

QString decode(const QJsonValue &v, QString &out, const Rule &, const Place &)
{
    if (!v.isString())
        return QStringLiteral("não é um texto");
    out = v.toString();
    LongTexts::restore(out);
    return {};
}

QString decode(const QJsonValue &v, QUuid &out, const Rule &, const Place &)
{
    if (!v.isString())
        return QStringLiteral("não é um texto");
    const std::optional<QUuid> id = json::uuidFromString(v.toString());
    if (!id)
        return QStringLiteral("identificador inválido");
    out = *id;
    return {};
}

QString decode(const QJsonValue &v, QDateTime &out, const Rule &, const Place &)
{
    double seconds = 0;
    // About ±10,000 years around 2001 keeps the millisecond count in range.
    if (QString why = decodeNumber(v, seconds, range(-3.0e11, 3.0e11)); !why.isEmpty())
        return why;
    out = json::dateFromJson(seconds);
    return {};
}

QString decode(const QJsonValue &v, QStringList &out, const Rule &, const Place &place)
{
    if (!v.isArray())
        return QStringLiteral("não é uma lista");
    QStringList list;
    const QJsonArray array = v.toArray();
    // Bad elements are dropped one by one and the list still succeeds. The index noted is the
    // position in the stored array, not in the shortened result.
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (array.at(i).isString()) {
            list << array.at(i).toString();
            LongTexts::restore(list.last());
        } else {
            place.note(place.index(i).where + QStringLiteral(": elemento descartado (não é um texto)"));
        }
    }
    out = list;
    return {};
}

QJsonValue encode(double v) { return v; }
QJsonValue encode(int v) { return v; }
QJsonValue encode(qint64 v) { return v; }
QJsonValue encode(bool v) { return v; }
QJsonValue encode(const QString &v) { return v; }
QJsonValue encode(const QUuid &v) { return json::uuidString(v); }
QJsonValue encode(const QDateTime &v) { return json::dateToJson(v); }
QJsonValue encode(const QStringList &v) { return QJsonArray::fromStringList(v); }

} // namespace tvx::fields
