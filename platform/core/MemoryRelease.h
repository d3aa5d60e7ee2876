// ConfigurateurZembrel: gives the memory of freed large buffers back to the system at once.
// SPDX-License-Identifier: MIT
#pragma once

namespace Platform {

/**
 * Returns the free pages of the heap to the system. The C library keeps a freed buffer of a few MiB in its heap
 * once it has raised its threshold for mapping buffers of their own, so that a text freed while another grows
 * would still count: a large answer's tree, given back while its result is made, would cost twice.
 */
void giveBackFreedMemory();

} // namespace Platform
