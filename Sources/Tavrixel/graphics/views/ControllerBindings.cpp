#include "graphics/views/ControllerBindings.h"

#include "controller/AppController.h"

#include <QPointer>

#include <algorithm>

namespace tvx::bind {

namespace {
template <class T>
auto findById(std::vector<T> &list, const QUuid &id)
{
    return std::find_if(list.begin(), list.end(), [&](const T &e) { return e.id == id; });
}
} // namespace

Binding<LowerThird> item(AppController &c, const QUuid &id)
{
    QPointer<AppController> ctl(&c);
    return {[ctl, id] {
                if (!ctl)
                    return LowerThird{QUuid(), {}, {}, {}};
                std::vector<LowerThird> list = ctl->rundown();
                const auto it = findById(list, id);
                return it != list.end() ? *it : LowerThird{QUuid(), {}, {}, {}};
            },
            [ctl, id](const LowerThird &value) {
                if (!ctl)
                    return;
                std::vector<LowerThird> list = ctl->rundown();
                const auto it = findById(list, id);
                if (it == list.end())
                    return;
                *it = value;
                it->id = id;
                ctl->setRundown(list);
            }};
}

Binding<LTStyle> style(AppController &c, const QUuid &id)
{
    QPointer<AppController> ctl(&c);
    return {[ctl, id] {
                if (!ctl)
                    return LTStyle();
                std::vector<LTStyle> list = ctl->styles();
                const auto it = findById(list, id);
                return it != list.end() ? *it : LTStyle();
            },
            [ctl, id](const LTStyle &value) {
                if (!ctl)
                    return;
                std::vector<LTStyle> list = ctl->styles();
                const auto it = findById(list, id);
                if (it == list.end())
                    return;
                *it = value;
                it->id = id;
                ctl->setStyles(list);
            }};
}

Binding<bool> isDefaultStyle(AppController &c, const QUuid &id)
{
    QPointer<AppController> ctl(&c);
    return {[ctl, id] {
                if (!ctl)
                    return false;
                if (ctl->defaultStyleID())
                    return *ctl->defaultStyleID() == id;
                return !ctl->styles().empty() && ctl->styles().front().id == id;
            },
            [ctl, id](const bool &on) {
                if (ctl && on)
                    ctl->setDefaultStyleID(id);
            }};
}

Binding<GlobalStyle> global(AppController &c)
{
    QPointer<AppController> ctl(&c);
    return {[ctl] { return ctl ? ctl->global() : GlobalStyle(); },
            [ctl](const GlobalStyle &g) {
                if (ctl)
                    ctl->setGlobal(g);
            }};
}

} // namespace tvx::bind
