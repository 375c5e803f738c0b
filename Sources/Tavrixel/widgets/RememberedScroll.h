#pragma once

class QAbstractScrollArea;
class QString;

namespace tvx {

// Keeps the vertical position of `scroll` in the user settings store under
// `key` and brings it back at the next start, once the content is tall
// enough to scroll there.
void rememberScroll(QAbstractScrollArea *scroll, const QString &key);

} // namespace tvx
