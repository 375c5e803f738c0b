#include "core/SaveCoalescer.h"

namespace tvx {

void SaveCoalescer::request()
{
    const int g = ++generation_;
    scheduler_.after(delay_, guard_, [this, g] {
        if (generation_ == g)
            write_();
    });
}

} // namespace tvx
