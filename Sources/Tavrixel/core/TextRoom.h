#pragma once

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

} // namespace tvx::TextRoom
