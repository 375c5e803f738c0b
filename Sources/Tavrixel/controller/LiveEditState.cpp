/*
 * Tells listeners that the edited target was written, even when unchanged.
 */
#include "controller/LiveEditState.h"

namespace tvx {

void LiveEditState::publish() { emit changed(); }

} // namespace tvx
