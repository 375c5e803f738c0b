#pragma once

#include <QByteArray>

#include <optional>

namespace tvx {

// JSON as a browser's JSON.parse reads it (RFC 8259: no byte-order mark,
// no comment, no lone "1." or ".5", no escape but the eight and \u). Qt's
// reader takes more than that, and what it takes a phone cannot read back.
// It refuses a little a browser takes, where the browser's reading is a
// loss: a number past the largest double, a \u escape of half a surrogate
// pair.
namespace StrictJson {

// The 1-based byte where `json` stops being such JSON; none when it is.
std::optional<qsizetype> error(const QByteArray &json);

} // namespace StrictJson

} // namespace tvx
