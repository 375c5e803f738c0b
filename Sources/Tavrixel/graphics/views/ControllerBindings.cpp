/*
 * Turns parts of the controller's state into read and write pairs that forms can hold. Reads look
 * the element up afresh in a copy of the list, and writes change that copy and hand it back to the
 * setter, so no iterator or reference outlives a call. Forms usually narrow these records further
 * with bind::field.
 */
#include "graphics/views/ControllerBindings.h"

#include "controller/LowerThirdsController.h"

#include <QPointer>

#include <algorithm>

namespace tvx::bind {

namespace {
// The iterator points into the list passed in, so that list must stay alive and unchanged while it
// is used.
template <class T>
auto findById(std::vector<T> &list, const QUuid &id)
{
    return std::find_if(list.begin(), list.end(), [&](const T &e) { return e.id == id; });
}
} // namespace

Binding<LowerThird> item(LowerThirdsController &c, const QUuid &id)
{
    // A binding may outlive the controller. The pointer then turns null, reads give an empty item
    // and writes do nothing.
    QPointer<LowerThirdsController> ctl(&c);
    return {[ctl, id] {
                if (!ctl)
                    return LowerThird{QUuid(), {}, {}, {}};
                std::vector<LowerThird> list = ctl->lowerThirds().rundown();
                const auto it = findById(list, id);
                return it != list.end() ? *it : LowerThird{QUuid(), {}, {}, {}};
            },
            [ctl, id](const LowerThird &value) {
                if (!ctl)
                    return;
                std::vector<LowerThird> list = ctl->lowerThirds().rundown();
                const auto it = findById(list, id);
                if (it == list.end())
                    return;
                *it = value;
                // Keeps the element's identity whatever id the value carries; a value with a null
                // id would otherwise make the item unfindable for this binding.
                it->id = id;
                ctl->lowerThirds().setRundown(list);
            }};
}

Binding<LTStyle> style(LowerThirdsController &c, const QUuid &id)
{
    QPointer<LowerThirdsController> ctl(&c);
    return {[ctl, id] {
                if (!ctl)
                    return LTStyle();
                std::vector<LTStyle> list = ctl->lowerThirds().styles();
                const auto it = findById(list, id);
                return it != list.end() ? *it : LTStyle();
            },
            [ctl, id](const LTStyle &value) {
                if (!ctl)
                    return;
                std::vector<LTStyle> list = ctl->lowerThirds().styles();
                const auto it = findById(list, id);
                if (it == list.end())
                    return;
                *it = value;
                // As with items, the id stays fixed, so rundown entries that refer to this style
                // still find it.
                it->id = id;
                ctl->lowerThirds().setStyles(list);
            }};
}

Binding<bool> isDefaultStyle(LowerThirdsController &c, const QUuid &id)
{
    QPointer<LowerThirdsController> ctl(&c);
    return {[ctl, id] {
                if (!ctl)
                    return false;
                // A set default is compared alone. If it names a style that is no longer listed,
                // the answer is false for every listed style, the first included.
                if (ctl->lowerThirds().defaultStyleID())
                    return *ctl->lowerThirds().defaultStyleID() == id;
                return !ctl->lowerThirds().styles().empty() && ctl->lowerThirds().styles().front().id == id;
            },
            [ctl, id](const bool &on) {
                // Switching off is ignored because it would not say which style takes over;
                // BoundForm's check box then reads the value again and shows it still on.
                if (ctl && on)
                    ctl->lowerThirds().setDefaultStyleID(id);
            }};
}

Binding<GlobalStyle> global(LowerThirdsController &c)
{
    QPointer<LowerThirdsController> ctl(&c);
    return {[ctl] { return ctl ? ctl->layers().global() : GlobalStyle(); },
            [ctl](const GlobalStyle &g) {
                if (ctl)
                    ctl->layers().setGlobal(g);
            }};
}

} // namespace tvx::bind
