// ConfigurateurZembrel: handing a document or URL to the program the desktop registers for it.
// SPDX-License-Identifier: MIT
#include "platform/ui/Shell.h"

#include <QDesktopServices>
#include <QUrl>

#include <utility>

namespace Platform {

namespace {

ShellOpenHook &installedHook()
{
    static ShellOpenHook hook;
    return hook;
}

} // namespace

ShellOpenHook setShellOpenHook(ShellOpenHook hook)
{
    return std::exchange(installedHook(), std::move(hook));
}

} // namespace Platform

bool ShellOpen(const AnsiString &url)
{
    if (const Platform::ShellOpenHook &hook = Platform::installedHook())
        return hook(url);
    if (url.isEmpty())
        return false;
    // Tolerant parsing, as a shell takes what it is given: spaces and stray characters are encoded, not refused.
    const QUrl target(TextForms::fromAnsi(url), QUrl::TolerantMode);
    return target.isValid() && QDesktopServices::openUrl(target);
}
