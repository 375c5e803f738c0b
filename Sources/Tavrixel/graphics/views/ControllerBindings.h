#pragma once

#include "controller/AppController.h"
#include "core/GlobalStyle.h"
#include "core/LTStyle.h"
#include "core/LowerThird.h"
#include "widgets/Binding.h"

#include <QPointer>
#include <QUuid>

namespace tvx {

// Two-way links from the editors to the controller's fields. Elements of the
// rundown and the style list are found by id, first match wins; a write to an
// element that has left its list changes nothing, any other write assigns the
// whole list back, so the field's observer runs once per change.
namespace bind {

// The rundown item with that id; an empty item when there is none.
Binding<LowerThird> item(AppController &c, const QUuid &id);
// The style with that id; `LTStyle()` when there is none.
Binding<LTStyle> style(AppController &c, const QUuid &id);
// Whether that style is the default one (the first style while no default is
// set). Writing true makes it the default; writing false does nothing.
Binding<bool> isDefaultStyle(AppController &c, const QUuid &id);
Binding<GlobalStyle> global(AppController &c);

// A plain field of one of the controller's groups through its getter and setter.
template <class Group, class T>
Binding<T> controllerField(Group &group, const T &(Group::*get)() const, void (Group::*set)(const T &))
{
    QPointer<Group> ctl(&group);
    return {[ctl, get] { return ctl ? (ctl.data()->*get)() : T{}; },
            [ctl, set](const T &v) {
                if (ctl)
                    (ctl.data()->*set)(v);
            }};
}

// One field of a bound record; a write changes that field of the record as
// it is now and writes the whole record back.
template <class Record, class Field>
Binding<Field> field(Binding<Record> record, Field Record::*member)
{
    return {[record, member] { return record().*member; },
            [record, member](const Field &v) {
                Record r = record();
                r.*member = v;
                record.write(r);
            }};
}

} // namespace bind
} // namespace tvx
