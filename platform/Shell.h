// ConfigurateurZembrel: handing a document or URL to the program the desktop registers for it.
// SPDX-License-Identifier: MIT
#pragma once

#include "TextForms.h"

#include <functional>

// The shell's "open": hands the 8-bit URL (in the system's code page) to the user's browser. An empty URL
// opens nothing. Returns whether the desktop took it; callers that only hand over need not look.
bool ShellOpen(const AnsiString &url);

namespace Platform {

// An absolute http or https URL that names a host: the only kind of address the program posts to or lets the
// shell open, since the shell would run whatever else it is handed. Blanks and line breaks around it do not count;
// characters that a URL must carry percent-encoded (a space, "|", "{") are accepted.
bool isWebAddress(const UnicodeString &url);
// The address as it goes to the browser: trimmed, percent-encoded where it must be. Empty when it is no web address.
UnicodeString webAddress(const UnicodeString &url);

// Receives every URL instead of the desktop; tests install one to record what would be opened.
using ShellOpenHook = std::function<bool(const AnsiString &url)>;

// Installs the hook and returns the one it replaces; an empty hook means the desktop.
ShellOpenHook setShellOpenHook(ShellOpenHook hook);

} // namespace Platform
