// ConfigurateurZembrel: how a blocking call waits for its end.
// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class QEventLoop;

namespace Platform {

// Runs the nested loop of a blocking call until it quits. By default no user input is taken meanwhile; a window
// that stays usable during the call installs its own wait (the UI layer's busy state does).
void waitForBlockingCall(QEventLoop &loop);

using BlockingWait = std::function<void(QEventLoop &loop)>;

// Installs the wait and returns the one it replaces; an empty one means the default.
BlockingWait setBlockingWait(BlockingWait wait);

} // namespace Platform
