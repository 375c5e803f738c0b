/*
 * Rounds a buffer inward to whole pages and asks the kernel to populate them, ignoring a refusal
 * because the buffer works either way.
 */
#include "core/Prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; an older kernel refuses it
#endif

namespace tvx {

void prefault(void *data, size_t bytes)
{
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 0x3000 bytes at 0x1010 give 0x2000 to 0x4000: the partly covered pages
    // at both ends are left out.
    const uintptr_t begin = (uintptr_t(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(data) + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
}

} // namespace tvx
