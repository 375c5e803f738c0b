/*
 * Turns request texts into numbers, ids and list positions, and seconds back into clock texts. The
 * readers look a name up in the parameters and pass its text to a strict parser, which takes the
 * whole text or nothing; a failure comes back as an empty optional or the caller's fallback. The
 * remaining helpers keep arithmetic and display values within range.
 */
#include "remote/ControlParams.h"

#include "core/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tvx::ControlParams {

namespace {

QString trimmedBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// [sign] digits [. digits] [e [sign] digits], with digits on at least one
// side of the point.
bool isDecimal(const QString &s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(s[i]))
        ++i, ++digits;
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        qsizetype exponent = 0;
        while (i < n && isDigit(s[i]))
            ++i, ++exponent;
        if (exponent == 0)
            return false;
    }
    return i == n;
}

// Whole seconds, truncated, from 0 up to what the texts can show.
qint64 wholeSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    // Just under 2^53, so the limit is exact as a double and the cast to qint64 cannot overflow.
    constexpr double most = 9.0e15;
    return qint64(std::min(std::trunc(seconds), most));
}

QString twoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0')); }

} // namespace

std::optional<qint64> wholeNumber(const QString &text)
{
    const std::string s = trimmedBlanks(text).toStdString();
    if (s.empty())
        return std::nullopt;
    const char *first = s.data();
    const char *last = s.data() + s.size();
    // from_chars takes a minus but no plus; a sign alone or a doubled one is not a number.
    if (*first == '+')
        ++first;
    // Refuses "+" alone and "+-5"; the latter would otherwise pass as -5 once its plus is skipped.
    if (first == last || (*first == '-' && s[0] == '+'))
        return std::nullopt;
    for (const char *p = (*first == '-') ? first + 1 : first; p < last; ++p)
        if (*p < '0' || *p > '9')
            return std::nullopt;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // A value beyond 64 bits is refused here, not clamped.
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

std::optional<double> number(const QString &text, bool trim)
{
    QString s = text;
    // A decimal comma reads as a point: "1,5" is 1.5, and "1,234" is 1.234, not a thousand.
    // "1,234.5" ends up with two points and is refused.
    s.replace(u',', u'.');
    if (trim)
        s = trimmedBlanks(s);
    // Checked first because from_chars would also accept "inf" and "nan".
    if (!isDecimal(s))
        return std::nullopt;
    const std::string bytes = s.toStdString();
    const char *first = bytes.data();
    if (*first == '+')
        ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, bytes.data() + bytes.size(), value);
    if (error != std::errc() || end != bytes.data() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QUuid> uuid(const QString &text)
{
    return json::uuidFromString(text);
}

std::optional<qint64> intParam(const Params &params, const QString &name)
{
    const auto it = params.constFind(name);
    return it == params.constEnd() ? std::nullopt : wholeNumber(*it);
}

std::optional<size_t> listIndex(const Params &params, size_t count)
{
    const std::optional<qint64> n = intParam(params, QStringLiteral("index"));
    // Positions are sent counting from 1: with three items "3" gives 2, while "0" and "4" give
    // nothing, as does any number when the list is empty.
    if (!n || *n < 1 || quint64(*n) > count)
        return std::nullopt;
    return size_t(*n - 1);
}

double doubleParam(const Params &params, const QString &name, double fallback)
{
    const auto it = params.constFind(name);
    if (it == params.constEnd())
        return fallback;
    return number(*it).value_or(fallback);
}

std::optional<QUuid> uuidParam(const Params &params, const QString &name)
{
    const auto it = params.constFind(name);
    return it == params.constEnd() ? std::nullopt : uuid(*it);
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // A sum overflows only when both terms have the same sign, so the sign of b tells which end
    // was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

int saturatingInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double clampNumber(double value, double low, double high)
{
    // NaN compares false with both bounds, so std::clamp would let it through. low must not exceed
    // high.
    if (std::isnan(value))
        return low;
    return std::clamp(value, low, high);
}

QString hms(double seconds)
{
    const qint64 s = wholeSeconds(seconds);
    // 3725.9 is cut to 3725 and gives "01:02:05".
    return twoDigits(s / 3600) + u':' + twoDigits(s / 60 % 60) + u':' + twoDigits(s % 60);
}

QString mmss(double seconds)
{
    const qint64 s = wholeSeconds(seconds);
    // The hour appears only from 3600 on, unpadded: 3599 gives "59:59", 3725 gives "1:02:05".
    if (s < 3600)
        return twoDigits(s / 60) + u':' + twoDigits(s % 60);
    return QString::number(s / 3600) + u':' + twoDigits(s / 60 % 60) + u':' + twoDigits(s % 60);
}

QString minutesSeconds(double seconds)
{
    const qint64 s = wholeSeconds(seconds);
    // Minutes run on past the hour: 5400 gives "90:00".
    return twoDigits(s / 60) + u':' + twoDigits(s % 60);
}

} // namespace tvx::ControlParams
