// ConfigurateurZembrel: the fixed texts of the connector's own checks, shown by the dialog and by zembrel-diag.
// SPDX-License-Identifier: MIT
#pragma once

#include "TextForms.h"

namespace ConnectorTexts {

// Configuration loading.
UnicodeString notConfigured();
UnicodeString invalidServiceAddress();
// The configurator's address that the session start receives.
UnicodeString invalidConfiguratorUrl();

} // namespace ConnectorTexts
