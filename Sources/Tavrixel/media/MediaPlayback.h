#pragma once

#include "media/MediaItem.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// The arithmetic of playback that needs no player: the commercial break's
// time, how long a still stays, which item comes next and where the
// selection steps to.
namespace tvx::MediaPlayback {

// Whether an item can be played now (its file is there and readable).
using Playable = std::function<bool(const MediaItem &)>;

// Longest length taken from a file: a hand-edited huge one stays countable.
inline constexpr double longest = 360000;  // 100 hours

// The length an item adds to a break: its duration when finite and above 0,
// at most `longest`; else 0.
double countedLength(const MediaItem &item);
// The whole break list's time.
double adBreakTotal(const std::vector<MediaItem> &ads);
// Seconds until the programme is back, from the start of `ads[from]`:
// only playable items with a known length count, at most `longest` in all.
double breakRemaining(const std::vector<MediaItem> &ads, size_t from, const Playable &playable);
// The first playable item at `from` or after; none when no such item.
std::optional<size_t> nextPlayable(const std::vector<MediaItem> &list, size_t from, const Playable &playable);
// How long a still stays: its own duration, else the settings' time; a
// zero, negative or invalid time gets a small floor, a huge one `longest`.
double imageTime(const MediaItem &item, double imageSeconds);
// Where the playlist selection moves by `step` (wrapping); the base is the
// selection, else the playing item, else just before the first (forward)
// or just after the last (back or 0). None for an empty list.
std::optional<size_t> steppedSelection(std::optional<size_t> selected, std::optional<size_t> playing, size_t count,
                                       int step);

} // namespace tvx::MediaPlayback
