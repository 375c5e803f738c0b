/*
 * Supplies the stored names of the media enumerations, one specialization of enumNames per type,
 * each giving the same table by reference on every call.
 */
#include "media/MediaEnums.h"

namespace tvx {

template <> const EnumNames<MediaKind> &enumNames<MediaKind>()
{
    // Allocated on the first call and never freed, so the reference stays good even while other
    // statics are destroyed at exit; C++ makes that first initialization thread-safe.
    static const EnumNames<MediaKind> &n =
        *new EnumNames<MediaKind>{{MediaKind::video, "video"}, {MediaKind::image, "image"}};
    return n;
}

template <> const EnumNames<MediaLayout> &enumNames<MediaLayout>()
{
    static const EnumNames<MediaLayout> &n = *new EnumNames<MediaLayout>{{MediaLayout::fullscreen, "fullscreen"},
                                             {MediaLayout::window, "window"}};
    return n;
}

template <> const EnumNames<MediaEndAction> &enumNames<MediaEndAction>()
{
    static const EnumNames<MediaEndAction> &n = *new EnumNames<MediaEndAction>{
        {MediaEndAction::next, "next"}, {MediaEndAction::stop, "stop"}, {MediaEndAction::hold, "hold"}};
    return n;
}

template <> const EnumNames<SponsorStyle> &enumNames<SponsorStyle>()
{
    static const EnumNames<SponsorStyle> &n =
        *new EnumNames<SponsorStyle>{{SponsorStyle::glass, "glass"}, {SponsorStyle::clean, "clean"}};
    return n;
}

} // namespace tvx
