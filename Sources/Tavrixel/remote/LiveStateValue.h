#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace tvx {

// One entry of the live-state document as plain text, for a control surface
// that shows a button's state: `path` names a key, then the keys or indexes
// (from 0) inside it. A text as it is, a number as the document writes it,
// true or false, nothing for null, an array or object as compact JSON; none
// when the document has no such entry.
std::optional<QByteArray> liveStateValue(const QByteArray &document, const QStringList &path);

} // namespace tvx
