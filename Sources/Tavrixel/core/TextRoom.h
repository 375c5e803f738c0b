#pragma once

#include <QString>

// How many characters the operator's texts hold, by what they are. A field
// takes what fits and says where a paste was cut; a book pasted by mistake
// never reaches the show.
namespace tvx::TextRoom {

// A name: a person's, a club's, a style's, a source's, a destination's, a channel's.
inline constexpr int name = 150;
// One line: a lower third's title and role, a label, a reference, a caption.
inline constexpr int line = 500;
// A text of many lines: an announcement's body, the crawl, lyrics typed by hand.
inline constexpr int text = 20'000;

// More than a line of the window or of a phone's page can ever show: a
// book read from a file is measured, laid out, copied or sent no further.
inline constexpr int shown = 1000;

// The first `characters` of `text`, never half a character outside the
// basic plane.
inline QString cut(const QString &text, qsizetype characters)
{
    if (text.size() <= characters)
        return text;
    if (characters > 0 && text[characters - 1].isHighSurrogate())
        --characters;
    return text.left(characters);
}

} // namespace tvx::TextRoom
