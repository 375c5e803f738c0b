#pragma once

#include "core/TextRoom.h"

#include <QFontMetrics>
#include <QString>

namespace tvx::shown {

// Beyond what any line of the window can show: a book read from a file is
// measured, laid out and handed to a widget no further.
inline constexpr int room = TextRoom::shown;

// The first `characters` of `text`: all of it that a line can ever show.
inline QString head(const QString &text, qsizetype characters = room) { return TextRoom::cut(text, characters); }

// `text` cut at its end with "…" to `width` as `metrics` measures it,
// measuring at most `room` characters of it: a text longer than that always
// ends in "…".
QString elided(const QFontMetrics &metrics, const QString &text, int width);

} // namespace tvx::shown
