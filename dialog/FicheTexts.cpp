// ConfigurateurZembrel: the fixed texts that only the dialog shows (those that zembrel-diag gives too: ConnectorTexts).
// SPDX-License-Identifier: MIT
#include "dialog/FicheTexts.h"

using namespace Qt::Literals::StringLiterals;

namespace FicheTexts {

UnicodeString browserNotOpened(const UnicodeString &address)
{
    return u"Le navigateur n'a pas pu être ouvert. Copiez cette adresse dans votre navigateur :\n\n%1"_s.arg(address);
}

UnicodeString savedUnder(const UnicodeString &reference)
{
    return u"\n\nLe devis est enregistré sur la plateforme sous la référence « %1 » : il peut y être rouvert."_s.arg(
        reference);
}

} // namespace FicheTexts
