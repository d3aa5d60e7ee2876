// ConfigurateurZembrel: handing a document or URL to the program the desktop registers for it.
// SPDX-License-Identifier: MIT
#include "Shell.h"

#include <QDesktopServices>
#include <QUrl>

#include <utility>

namespace Platform {

UnicodeString webAddress(const UnicodeString &url)
{
    // Tolerant parsing encodes what a URL may not carry as it stands; the rule on scheme and host stays strict.
    const QUrl parsed(url.trimmed(), QUrl::TolerantMode);
    // QUrl keeps the scheme in lower case.
    const QString scheme = parsed.scheme();
    if (!parsed.isValid() || (scheme != u"http" && scheme != u"https") || parsed.host().isEmpty())
        return {};
    // Characters beyond ASCII stay as they are: the 8-bit form of the address is the shell's.
    return parsed.toString(QUrl::EncodeSpaces | QUrl::EncodeReserved);
}

bool isWebAddress(const UnicodeString &url)
{
    return !webAddress(url).isEmpty();
}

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
