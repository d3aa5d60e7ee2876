// ConfigurateurZembrel: gives the memory of freed large buffers back to the system at once.
// SPDX-License-Identifier: MIT
#include "soap/internal/MemoryRelease.h"

#include <cstdlib> // defines __GLIBC__ there

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryRelease {

void giveBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    // Elsewhere nothing: the Windows heap commonly maps a block of a MiB or more on its own and unmaps it when freed.
}

} // namespace MemoryRelease
