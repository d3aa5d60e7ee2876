// ConfigurateurZembrel: the program's command line, as the system gives it.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"

namespace Platform {

// Keeps the program's arguments as the system passed them and returns the command line that the application
// object gets instead: the program's name alone. Qt would otherwise take its own options (-reverse,
// -style X, -qwindowtitle X...) out of the host's arguments, and a wrong count would open the dialog.
// On Windows the arguments are read from the process's wide command line when `argv` is that command line
// (paths outside the ANSI code page survive), else they are decoded from `argv` in the local 8-bit encoding.
// The returned `argc` reference and `argv` stay valid for the program's life.
struct ApplicationArguments
{
    int &argc;
    char **argv;
};
ApplicationArguments recordCommandLine(int argc, char *argv[]);

} // namespace Platform

// Number of arguments, the program name not counted.
int ParamCount();
// Argument `index` (0: the program's path); empty when there is no such argument.
UnicodeString ParamStr(int index);
