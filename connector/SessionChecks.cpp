// ConfigurateurZembrel: the session start's two tests, shared by the dialog and zembrel-diag.
// SPDX-License-Identifier: MIT
#include "connector/SessionChecks.h"

#include "connector/ConnectorConfig.h"
#include "platform/core/WebAddress.h"

namespace SessionChecks {

bool versionAccepted(const AnsiString &version)
{
    return version == ExpectedConfigVersion;
}

UnicodeString configuratorAddress(const UnicodeString &answer)
{
    return Platform::webAddress(TextForms::fromAnsi(TextForms::toAnsi(answer)));
}

} // namespace SessionChecks
