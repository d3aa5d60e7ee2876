// ConfigurateurZembrel: gives freed memory back to the system, on Windows.
// SPDX-License-Identifier: MIT
#include "platform/core/MemoryRelease.h"

namespace Platform {

// Nothing to do: the Windows heap commonly maps a block of a MiB or more on its own and unmaps it when freed.
void giveBackFreedMemory() { }

} // namespace Platform
