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
    // Elsewhere (the Windows heap) a buffer this large has pages of its own, returned when it is freed.
}

} // namespace MemoryRelease
