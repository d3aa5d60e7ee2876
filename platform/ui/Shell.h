// ConfigurateurZembrel: handing a document or URL to the program the desktop registers for it.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"
#include "platform/core/WebAddress.h"

#include <functional>

// The shell's "open": hands the 8-bit URL (in the system's code page) to the user's browser. An empty URL
// opens nothing. Returns whether the desktop took it; callers that only hand over need not look.
bool ShellOpen(const AnsiString &url);

namespace Platform {

// Receives every URL instead of the desktop; tests install one to record what would be opened.
using ShellOpenHook = std::function<bool(const AnsiString &url)>;

// Installs the hook and returns the one it replaces; an empty hook means the desktop.
ShellOpenHook setShellOpenHook(ShellOpenHook hook);

} // namespace Platform
