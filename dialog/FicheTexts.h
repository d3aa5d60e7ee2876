// ConfigurateurZembrel: the fixed texts that only the dialog shows (the connector's own: ConnectorTexts).
// SPDX-License-Identifier: MIT
#pragma once

#include "TextForms.h"

namespace FicheTexts {

// Session start.
UnicodeString updateModule();
UnicodeString initialisationFailed(); // without a final full stop, as users know it
UnicodeString browserNotOpened(const UnicodeString &address);
// Retrieval.
UnicodeString emptyReference();
UnicodeString emptyXml();
// Added to a failed write's message once the platform has saved the quote: where to find it again.
UnicodeString savedUnder(const UnicodeString &reference);

} // namespace FicheTexts
