/*
 * Works out break times, still times and list positions as pure functions of their arguments. The
 * break sums and imageTime take item lengths through countedLength, so a bad duration adds nothing
 * and no result exceeds `longest`. Indexes come back as optionals, empty when there is nothing to
 * point at.
 */
#include "media/MediaPlayback.h"

#include <algorithm>
#include <cmath>

namespace tvx::MediaPlayback {

namespace {
constexpr double imageFloor = 1.0;
} // namespace

double countedLength(const MediaItem &item)
{
    return std::isfinite(item.duration) && item.duration > 0 ? std::min(item.duration, longest) : 0.0;
}

double adBreakTotal(const std::vector<MediaItem> &ads)
{
    double total = 0;
    for (const MediaItem &item : ads)
        total += countedLength(item);
    return std::min(total, longest);
}

double breakRemaining(const std::vector<MediaItem> &ads, size_t from, const Playable &playable)
{
    double total = 0;
    for (size_t i = from; i < ads.size(); ++i)
        if (!playable || playable(ads[i]))
            total += countedLength(ads[i]);
    return std::min(total, longest);
}

std::optional<size_t> nextPlayable(const std::vector<MediaItem> &list, size_t from, const Playable &playable)
{
    for (size_t i = from; i < list.size(); ++i)
        if (!playable || playable(list[i]))
            return i;
    return std::nullopt;
}

double imageTime(const MediaItem &item, double imageSeconds)
{
    const double own = countedLength(item);
    const double t = own > 0 ? own : imageSeconds;
    // NaN, negative infinity and anything under 1 s give the floor; positive infinity is above
    // `longest` and gives that.
    if (!std::isfinite(t) || t < imageFloor)
        return t > longest ? longest : imageFloor;
    return std::min(t, longest);
}

std::optional<size_t> steppedSelection(std::optional<size_t> selected, std::optional<size_t> playing, size_t count,
                                       int step)
{
    if (count == 0)
        return std::nullopt;
    const auto n = qint64(count);
    qint64 base = 0;
    if (selected && *selected < count)
        base = qint64(*selected);
    else if (playing && *playing < count)
        base = qint64(*playing);
    else
        base = step <= 0 ? n : -1;
    // The remainder keeps the sign of the dividend, hence the second one: from 0 by -1 of 5, -1
    // becomes 4.
    return size_t(((base + step) % n + n) % n);
}

} // namespace tvx::MediaPlayback
