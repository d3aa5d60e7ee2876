// ConfigurateurZembrel: a path from the system, in the form the file layer opens.
// SPDX-License-Identifier: MIT
#include "platform/core/SystemPath.h"

using namespace Qt::Literals::StringLiterals;

namespace Platform {

UnicodeString usablePath(const UnicodeString &path)
{
#if defined(Q_OS_WIN)
    const QString prefix = u"\\\\?\\"_s;
    if (!path.startsWith(prefix))
        return path;
    const QString rest = path.mid(prefix.size());
    if (rest.startsWith(u"UNC\\"_s, Qt::CaseInsensitive))
        return u"\\\\"_s + rest.mid(4);
    // A drive letter follows; a volume name (\\?\Volume{…}\) has no other form and is left as it is.
    if (rest.size() >= 2 && rest.at(1) == u':')
        return rest;
    return path;
#else
    return path;
#endif
}

} // namespace Platform
