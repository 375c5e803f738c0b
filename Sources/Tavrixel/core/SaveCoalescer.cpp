/*
 * Delays a write, each new request voiding the one before.
 */
#include "core/SaveCoalescer.h"

namespace tvx {

void SaveCoalescer::request()
{
    scheduler_.after(delay_, guard_, pending_.renew(), [this] { write_(); });
}

} // namespace tvx
