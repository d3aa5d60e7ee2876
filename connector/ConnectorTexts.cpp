// ConfigurateurZembrel: the fixed texts of the connector's own checks, shown by the dialog and by zembrel-diag.
// SPDX-License-Identifier: MIT
#include "ConnectorTexts.h"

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

} // namespace ConnectorTexts
