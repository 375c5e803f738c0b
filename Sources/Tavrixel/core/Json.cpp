#include "core/Json.h"

#include <QTimeZone>

namespace tvx::json {

namespace {
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
}

QString uuidString(const QUuid &id)
{
    // Upper-casing the Latin-1 bytes costs half of doing it on the QString.
    return QString::fromLatin1(id.toByteArray(QUuid::WithoutBraces).toUpper());
}

double dateToJson(const QDateTime &date)
{
    return double(kReferenceDate.msecsTo(date)) / 1000.0;
}

QDateTime dateFromJson(double seconds)
{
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
    if (d < min || d > max)
        return fail(key, QStringLiteral("fora do intervalo (%1)").arg(d));
    out = d;
    return true;
}

bool Reader::read(const QString &key, int &out, int min, int max)
{
    double d = 0;
    if (!read(key, d, double(min), double(max)))
        return false;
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
    return true;
}

bool Reader::read(const QString &key, QUuid &out)
{
    QString text;
    if (!read(key, text))
        return false;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull())
        return fail(key, QStringLiteral("identificador inválido"));
    out = id;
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
        if (e.isString())
            list << e.toString();
        else
            note(context_ + "." + key + QStringLiteral(": elemento descartado (não é um texto)"));
    }
    out = list;
    return true;
}

int saturatingInt(double value, int fallback)
{
    if (std::isnan(value))
        return fallback;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

} // namespace tvx::json
