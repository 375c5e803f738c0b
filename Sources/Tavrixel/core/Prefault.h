#pragma once

#include <cstddef>

namespace tvx {

// Maps the whole pages of a large fresh buffer in one call, before it is
// written. On a virtual machine each page's first touch is a fault the host
// must handle, and one call for a megabyte's pages costs far less than their
// faults one by one. Contents are kept; where the kernel cannot, nothing
// happens.
void prefault(void *data, size_t bytes);

} // namespace tvx
