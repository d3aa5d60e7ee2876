// ConfigurateurZembrel: the one kind of address the program posts to or hands to the shell.
// SPDX-License-Identifier: MIT
#include "platform/core/WebAddress.h"

#include <QUrl>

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

} // namespace Platform
