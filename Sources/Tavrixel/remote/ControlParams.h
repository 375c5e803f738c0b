#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <optional>

// Reading the text parameters of a remote action, and the time texts of the
// live-state document. Everything here comes from the network: a text that
// is not plainly a number in range is unreadable, never a value that could
// reach a clock, a seek or a counter.
namespace tvx::ControlParams {

using Params = QHash<QString, QString>;

// Spaces and tabs off both ends, then an optional sign and decimal digits
// within the signed 64-bit range.
std::optional<qint64> wholeNumber(const QString &text);
// A decimal number ("," read as "."), blanks off both ends when `trim`;
// words, hexadecimal and values that are not finite are unreadable.
std::optional<double> number(const QString &text, bool trim = true);
// An id in the standard 8-4-4-4-12 hexadecimal form.
std::optional<QUuid> uuid(const QString &text);

std::optional<qint64> intParam(const Params &params, const QString &name);
// The 1-based "index" into a list of `count`; none when missing or out of range.
std::optional<size_t> listIndex(const Params &params, size_t count);
double doubleParam(const Params &params, const QString &name, double fallback);
std::optional<QUuid> uuidParam(const Params &params, const QString &name);

// Adds without leaving the 64-bit range.
qint64 saturatingAdd(qint64 a, qint64 b);
// The nearest int to a 64-bit value.
int saturatingInt(qint64 value);
// IEEE maxNum/minNum: a NaN gives the lower bound. Readers never give one;
// the rule keeps the bound whatever reaches here.
double clampNumber(double value, double low, double high);

// Whole seconds (truncated, never below 0) as "HH:MM:SS" with unbounded hours.
QString hms(double seconds);
// "MM:SS", from one hour on "H:MM:SS".
QString mmss(double seconds);
// "MM:SS" with unbounded minutes.
QString minutesSeconds(double seconds);

} // namespace tvx::ControlParams
