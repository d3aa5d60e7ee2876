// ConfigurateurZembrel: the fixed texts that only the dialog shows (those that zembrel-diag gives too: ConnectorTexts).
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"

// French typography: a no-break space (U+00A0, which the 8-bit code pages hold) before : ; ! ? and inside
// guillemets.
namespace FicheTexts {

// Session start.
UnicodeString browserNotOpened(const UnicodeString &address);
// Retrieval: added to a failed write's message once the platform has saved the quote: where to find it again.
UnicodeString savedUnder(const UnicodeString &reference);

} // namespace FicheTexts
