#pragma once

#include <memory>

namespace tvx {

// One domain's part of the graphics state, held by pointer so that the state
// names no domain type and only the files that read or write a part include
// its header. Copying a state shares its parts; a write copies only the part
// it changes, so a frame producer's copy never sees a later write. Null
// stands for a part with its defaults.
template <typename T>
class GraphicsPart {
public:
    const T &operator*() const { return part_ ? *part_ : defaults(); }
    const T *operator->() const { return &**this; }

    // The part to change, copied first when another state shares it.
    T &edit()
    {
        if (!part_) {
            part_ = std::make_shared<T>();
            return *part_;
        }
        // Counting ourselves in orders this after every other holder's
        // release (an acquiring read-modify-write), so a part found unshared
        // is no longer read by anyone.
        const std::shared_ptr<T> held = part_;
        if (held.use_count() > 2)
            part_ = std::make_shared<T>(*held);
        return *part_;
    }

private:
    static const T &defaults()
    {
        static const T part;
        return part;
    }

    std::shared_ptr<T> part_;
};

} // namespace tvx
