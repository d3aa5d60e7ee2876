// ConfigurateurZembrel: how a blocking call waits for its end.
// SPDX-License-Identifier: MIT
#include "platform/core/BlockingWait.h"

#include <QEventLoop>

#include <utility>

namespace Platform {

namespace {

BlockingWait &installedWait()
{
    static BlockingWait wait;
    return wait;
}

WorkCheck &installedCheck()
{
    static WorkCheck check;
    return check;
}

} // namespace

void waitForBlockingCall(QEventLoop &loop)
{
    if (const BlockingWait &wait = installedWait()) {
        wait(loop);
        return;
    }
    // Nothing sorts the user's input out: none is taken during the call.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

BlockingWait setBlockingWait(BlockingWait wait)
{
    return std::exchange(installedWait(), std::move(wait));
}

bool workStillWanted()
{
    const WorkCheck &check = installedCheck();
    return !check || check();
}

WorkCheck setWorkCheck(WorkCheck check)
{
    return std::exchange(installedCheck(), std::move(check));
}

} // namespace Platform
