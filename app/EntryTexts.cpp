// ConfigurateurZembrel: the fixed texts of the entry function, in one place.
// SPDX-License-Identifier: MIT
#include "app/EntryTexts.h"

using namespace Qt::Literals::StringLiterals;

namespace EntryTexts {
UnicodeString wrongArguments()
{
    return u"Verifiez vos paramétres !\n1. Fichier temp.\n2. Fichier config Quorvane."_s;
}
} // namespace EntryTexts
