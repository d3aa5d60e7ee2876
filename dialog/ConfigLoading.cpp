// ConfigurateurZembrel: the configuration file that the host writes, read into the dialog's fields.
// SPDX-License-Identifier: MIT
#include "UnitFicheQuorvane.h"

#include "Dialogs.h"
#include "FicheTexts.h"

unsigned char TFicheQuorvaneRecupDevis::LoadConfig(const AnsiString &path)
{
    ConnectorConfig config = loadedConfiguration();
    const ConfigReading reading = readConnectorConfig(TextForms::fromAnsi(path), config);
    FVersion = config.version;
    FModeInsert = config.modeInsert;
    FCompte = config.compte;
    FIdentifiant = config.identifiant;
    FMotDePasse = config.motDePasse;
    FRefProd = config.refProd;
    FRefFourn = config.refFourn;
    FDevisRef = config.devisRef;
    FDevisId = config.devisId;

    switch (reading.outcome) {
    case ConfigReading::FileMissing:
        ShowMessage(FicheTexts::notConfigured());
        return 1;
    case ConfigReading::InvalidServiceAddress:
        ShowMessage(FicheTexts::invalidServiceAddress());
        return 1;
    case ConfigReading::Complete:
    case ConfigReading::Incomplete:
        break;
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
