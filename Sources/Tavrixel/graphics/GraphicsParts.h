#pragma once

#include <array>
#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace tvx {

// The domains' parts of the graphics state, each held by pointer and found by
// its own type, so that the state names no domain and only the files that
// read or write a part include its header. Copying shares the parts; a write
// copies only the part it changes, so a frame producer's copy never sees a
// later write. A part never written reads as its defaults.
class GraphicsParts {
public:
    template <typename T>
    const T &part() const
    {
        for (const Slot &slot : slots_)
            if (slot.type && *slot.type == typeid(T))
                return *static_cast<const T *>(slot.part.get());
        return defaults<T>();
    }

    // The part to change, copied first when another state shares it.
    template <typename T>
    T &edit()
    {
        Slot &slot = slotFor(typeid(T));
        if (!slot.part) {
            slot.part = std::make_shared<T>();
            return *static_cast<T *>(slot.part.get());
        }
        // Counting ourselves in orders this after every other holder's
        // release (an acquiring read-modify-write), so a part found unshared
        // is no longer read by anyone.
        const std::shared_ptr<void> held = slot.part;
        if (held.use_count() > 2)
            slot.part = std::make_shared<T>(*static_cast<const T *>(held.get()));
        return *static_cast<T *>(slot.part.get());
    }

private:
    struct Slot {
        const std::type_info *type = nullptr;
        std::shared_ptr<void> part;
    };

    template <typename T>
    static const T &defaults()
    {
        static const T &part = *new T;
        return part;
    }

    Slot &slotFor(const std::type_info &type)
    {
        for (Slot &slot : slots_)
            if (slot.type && *slot.type == type)
                return slot;
        for (Slot &slot : slots_)
            if (!slot.type) {
                slot.type = &type;
                return slot;
            }
        throw std::length_error("the graphics state has no room for another domain's part");
    }

    // One slot per domain that draws (football, media, church), and one spare.
    std::array<Slot, 4> slots_;
};

} // namespace tvx
