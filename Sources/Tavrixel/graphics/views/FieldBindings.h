#pragma once

#include "widgets/Binding.h"

#include <QPointer>

namespace tvx {

// Two-way links from a page's controls to one of its domain's groups.
namespace bind {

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
