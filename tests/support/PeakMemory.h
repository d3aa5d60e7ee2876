// ConfigurateurZembrel tests: the process's resident memory and its peak, as the kernel counts them.
// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <optional>

namespace PeakMemory {

/** Makes the peak the memory in use now, so that the next reading is the peak of what follows; false where the
 *  system cannot (it is Linux's). */
bool reset();
/** A field of the kernel's status of the process ("VmHWM" the peak, "VmRSS" now), in bytes; none where the system
 *  has none. */
std::optional<qint64> statusBytes(const char *field);
inline std::optional<qint64> peakBytes()
{
    return statusBytes("VmHWM");
}

} // namespace PeakMemory
