// ConfigurateurZembrel: the fixed texts that the dialog and zembrel-diag both give.
// SPDX-License-Identifier: MIT
#include "connector/ConnectorTexts.h"

using namespace Qt::Literals::StringLiterals;

namespace ConnectorTexts {

UnicodeString notConfigured()
{
    return u"Le configurateur Quorvane n'est pas configuré."_s;
}

UnicodeString invalidServiceAddress()
{
    return u"L'adresse du service Quorvane n'est pas valide."_s;
}

UnicodeString invalidConfiguratorUrl()
{
    return u"L'adresse du configurateur reçue du service n'est pas valide."_s;
}

UnicodeString updateModule()
{
    return u"Veuillez mettre à jour le module Quorvane."_s;
}

UnicodeString initialisationFailed()
{
    return u"Erreur lors de l'initialisation du configurateur"_s;
}

UnicodeString emptyReference()
{
    return u"Erreur lors de la récupération des données : DocumentRef vide."_s;
}

UnicodeString emptyXml()
{
    return u"Erreur lors de la récupération des données : Xml vide."_s;
}

} // namespace ConnectorTexts
