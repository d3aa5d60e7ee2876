// ConfigurateurZembrel: the session start's two tests, shared by the dialog and zembrel-diag.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"

namespace SessionChecks {

// The configuration's version is the one this program reads: whole texts, letter case significant, so that "1.0"
// and "01" do not pass.
bool versionAccepted(const AnsiString &version);

// The configurator page as the browser gets it: the service's answer through the system's 8-bit code page, as the
// shell is handed it, then trimmed and percent-encoded. Empty when that is no web address.
UnicodeString configuratorAddress(const UnicodeString &answer);

} // namespace SessionChecks
