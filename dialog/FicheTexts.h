// ConfigurateurZembrel: the fixed texts that only the dialog shows (the connector's own: ConnectorTexts).
// SPDX-License-Identifier: MIT
#pragma once

#include "TextForms.h"

// The texts users know from the connector keep their spacing as they stand ("Erreur lors de la récupération des
// données : …"); the others follow French typography: a no-break space (U+00A0, which the 8-bit code pages hold)
// before : ; ! ? and inside guillemets.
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
