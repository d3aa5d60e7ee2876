// ConfigurateurZembrel local platform: a saved quote as a one-page PDF.
// SPDX-License-Identifier: MIT
#pragma once

#include "simulator/PlatformQuote.h"

#include <QtCore/QByteArray>

// One page, text in WinAnsi: enough for a PDF viewer to show the quote's reference and total.
QByteArray quotePdf(const PlatformQuote &quote);
