// ConfigurateurZembrel tests: a port of 127.0.0.1 to which a connection is refused.
// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

namespace LoopbackPort {

/** A port of 127.0.0.1 that was free a moment ago and that nothing listens on any more; 0 when none could be
    had (the caller's connection then fails all the same). */
quint16 unused();

} // namespace LoopbackPort
