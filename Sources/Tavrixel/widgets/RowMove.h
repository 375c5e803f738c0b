#pragma once

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace tvx {

// The order a list takes when the rows at `offsets` are dropped before the
// row at `destination` (the row count: at the end): the moved rows keep
// their order among themselves, the others theirs. Offsets outside the list
// are ignored. Works on any list that can be indexed, appended to and sized.
template <class List>
List movedRows(const List &list, const std::vector<int> &offsets, int destination)
{
    const int size = int(list.size());
    std::set<int> from;
    for (int o : offsets)
        if (o >= 0 && o < size)
            from.insert(o);
    destination = std::clamp(destination, 0, size);
    List taken, rest;
    int before = 0; // moved rows that sat above the destination
    for (int i = 0; i < size; ++i) {
        if (from.count(i)) {
            taken.push_back(list[i]);
            before += i < destination;
        } else {
            rest.push_back(list[i]);
        }
    }
    List out;
    const int at = destination - before;
    for (int i = 0; i < at; ++i)
        out.push_back(rest[i]);
    for (int i = 0; i < int(taken.size()); ++i)
        out.push_back(taken[i]);
    for (int i = at; i < int(rest.size()); ++i)
        out.push_back(rest[i]);
    return out;
}

} // namespace tvx
