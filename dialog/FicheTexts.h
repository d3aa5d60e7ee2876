// ConfigurateurZembrel: the fixed texts that the dialog shows, in one place.
// SPDX-License-Identifier: MIT
#pragma once

#include "TextForms.h"

namespace FicheTexts {

// Configuration loading.
UnicodeString notConfigured();
UnicodeString invalidServiceAddress();
// Session start.
UnicodeString updateModule();
UnicodeString initialisationFailed(); // without a final full stop, as users know it
UnicodeString invalidConfiguratorUrl();
UnicodeString browserNotOpened(const UnicodeString &address);
// Retrieval.
UnicodeString emptyReference();
UnicodeString emptyXml();
// Added to a failed write's message once the platform has saved the quote: where to find it again.
UnicodeString savedUnder(const UnicodeString &reference);

} // namespace FicheTexts
