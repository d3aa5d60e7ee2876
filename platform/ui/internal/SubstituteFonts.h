// ConfigurateurZembrel: the faces the dialog's layout is measured in.
// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

namespace Platform {

// The layout is drawn in "Tahoma" and "MS Sans Serif", which Windows always has. Where the system lacks
// them (Linux, usually), a wider substitute would cut the captions of the fixed-size controls, so faces
// with the same metrics are registered for the program when they are installed. On Windows, "MS Sans Serif"
// is resolved through the system's font substitutes. Returns the font files registered; needs the application
// object.
QStringList registerSubstituteFonts();

} // namespace Platform
