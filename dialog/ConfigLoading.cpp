// ConfigurateurZembrel: the configuration file that the host writes, read into the dialog's fields.
// SPDX-License-Identifier: MIT
#include "dialog/UnitFicheQuorvane.h"

#include "platform/ui/Dialogs.h"

unsigned char TFicheQuorvaneRecupDevis::LoadConfig(const AnsiString &path)
{
    return LoadConfig(TextForms::fromAnsi(path));
}

unsigned char TFicheQuorvaneRecupDevis::LoadConfig(const UnicodeString &path)
{
    ConnectorConfig config = loadedConfiguration();
    const ConfigReading reading = readConnectorConfig(path, config);
    FVersion = config.version;
    FModeInsert = config.modeInsert;
    FCompte = config.compte;
    FIdentifiant = config.identifiant;
    FMotDePasse = config.motDePasse;
    FRefProd = config.refProd;
    FRefFourn = config.refFourn;
    FDevisRef = config.devisRef;
    FDevisId = config.devisId;

    if (const UnicodeString message = readingMessage(reading); !message.isEmpty()) {
        ShowMessage(message);
        return 1;
    }
    // Without an address of its own the proxy is left as it is.
    if (!reading.serviceAddress.isEmpty())
        FService = ConnectorProxy::build(reading.serviceAddress);
    return reading.outcome == ConfigReading::Complete ? 0 : 1;
}

void TFicheQuorvaneRecupDevis::ApplyFnsCode(const AnsiString &code)
{
    applyFnsCode(code, FRefProd, FRefFourn);
}
