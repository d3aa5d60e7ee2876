// ConfigurateurZembrel: the one kind of address the program posts to or hands to the shell.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"

namespace Platform {

// An absolute http or https URL that names a host: the only kind of address the program posts to or lets the
// shell open, since the shell would run whatever else it is handed. Blanks and line breaks around it do not count;
// characters that a URL must carry percent-encoded (a space, "|", "{") are accepted.
bool isWebAddress(const UnicodeString &url);
// The address as it goes to the browser: trimmed, percent-encoded where it must be. Empty when it is no web address.
UnicodeString webAddress(const UnicodeString &url);

} // namespace Platform
