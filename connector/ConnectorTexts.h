// ConfigurateurZembrel: the fixed texts that the dialog and zembrel-diag both give.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"

namespace ConnectorTexts {

// Configuration loading.
UnicodeString notConfigured();
UnicodeString invalidServiceAddress();
// The configurator's address that the session start receives.
UnicodeString invalidConfiguratorUrl();
// Session start (users know these texts: they keep their spacing as they stand).
UnicodeString updateModule();
UnicodeString initialisationFailed(); // without a final full stop, as users know it
// Retrieval.
UnicodeString emptyReference();
UnicodeString emptyXml();

} // namespace ConnectorTexts
