// ConfigurateurZembrel: the program's command line.
// SPDX-License-Identifier: MIT
#pragma once

#include "TextForms.h"

// Number of arguments, the program name not counted. Needs the application object.
int ParamCount();
// Argument `index` (0: the program's path); empty when there is no such argument.
UnicodeString ParamStr(int index);
