#pragma once

#include <functional>

namespace tvx {

// A two-way link to a value owned elsewhere (usually a controller field or one
// element of one of its lists). Controls keep only this, never a copy.
template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(const T &)> set;

    T operator()() const { return get ? get() : T{}; }
    void write(const T &value) const
    {
        if (set)
            set(value);
    }
};

} // namespace tvx
