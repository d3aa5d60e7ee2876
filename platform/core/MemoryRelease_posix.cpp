// ConfigurateurZembrel: gives freed memory back to the system, on the systems of the C library.
// SPDX-License-Identifier: MIT
#include "platform/core/MemoryRelease.h"

#include <cstdlib> // defines __GLIBC__ there

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Platform {

void giveBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace Platform
