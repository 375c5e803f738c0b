#pragma once

#include "core/ShowEnums.h"

// The small enumerations of media playback, with their stored values; the
// cases of the last three are also the order the settings views offer them.
namespace tvx {

// How an item plays: through the player, or as a still with a timer.
enum class MediaKind { video, image };
// The picture fills the output, or sits in a placed 16:9 window.
enum class MediaLayout { fullscreen, window };
// What follows the end of a playlist item.
enum class MediaEndAction { next, stop, hold };
// The sponsor box: a frosted card, or the logos alone with a shadow.
enum class SponsorStyle { glass, clean };

template <> const EnumNames<MediaKind> &enumNames<MediaKind>();
template <> const EnumNames<MediaLayout> &enumNames<MediaLayout>();
template <> const EnumNames<MediaEndAction> &enumNames<MediaEndAction>();
template <> const EnumNames<SponsorStyle> &enumNames<SponsorStyle>();

} // namespace tvx
