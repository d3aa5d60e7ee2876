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

// Asked between the steps of long work that runs without a nested loop (a large file written): lets through the
// input that the installed check allows, and answers false once the user has left, so that the work stops and
// undoes what it did. Without a check installed: true, and no input is taken.
bool workStillWanted();

using WorkCheck = std::function<bool()>;

// Installs the check and returns the one it replaces; an empty one means the default.
WorkCheck setWorkCheck(WorkCheck check);

} // namespace Platform
