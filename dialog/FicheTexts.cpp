// ConfigurateurZembrel: the fixed texts that only the dialog shows (the connector's own: ConnectorTexts).
// SPDX-License-Identifier: MIT
#include "FicheTexts.h"

using namespace Qt::Literals::StringLiterals;

namespace FicheTexts {

UnicodeString updateModule()
{
    return u"Veuillez mettre à jour le module Quorvane."_s;
}

UnicodeString initialisationFailed()
{
    return u"Erreur lors de l'initialisation du configurateur"_s;
}

UnicodeString browserNotOpened(const UnicodeString &address)
{
    return u"Le navigateur n'a pas pu être ouvert. Copiez cette adresse dans votre navigateur :\n\n%1"_s.arg(address);
}

UnicodeString emptyReference()
{
    return u"Erreur lors de la récupération des données : DocumentRef vide."_s;
}

UnicodeString emptyXml()
{
    return u"Erreur lors de la récupération des données : Xml vide."_s;
}

UnicodeString savedUnder(const UnicodeString &reference)
{
    return u"\n\nLe devis est enregistré sur la plateforme sous la référence « %1 » : il peut y être rouvert."_s.arg(
        reference);
}

} // namespace FicheTexts
