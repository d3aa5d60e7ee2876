// ConfigurateurZembrel: a path from the system, in the form the file layer opens.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"

namespace Platform {

// The same file, in a form that every file operation of the program takes. On Windows a path written with the
// extended-length prefix (\\?\C:\…, \\?\UNC\server\share\…) loses the prefix, which Qt adds again by itself
// where a path needs it: the atomic replace cannot make its new file beside a prefixed path. Any other path,
// and every path elsewhere, is returned as it is.
UnicodeString usablePath(const UnicodeString &path);

} // namespace Platform
