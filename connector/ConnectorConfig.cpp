// ConfigurateurZembrel: the configuration file that the host writes, read with the connector's rules.
// SPDX-License-Identifier: MIT
#include "connector/ConnectorConfig.h"

#include "connector/ConnectorTexts.h"
#include "platform/core/IniFile.h"
#include "platform/core/WebAddress.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

const AnsiString ExpectedConfigVersion = QByteArrayLiteral("1");
const AnsiString RefProdGarageDoor = QByteArrayLiteral("PORTE_GAR");
const AnsiString RefFournZembrel = QByteArrayLiteral("ZEMBREL44");

namespace {

// Sections and keys of the file, spelled as the host writes them.
const UnicodeString SectionGeneral = u"General"_s;
const UnicodeString SectionUtilisateur = u"Utilisateur"_s;
const UnicodeString SectionUpdate = u"Update"_s;
const UnicodeString SectionService = u"Service"_s;
const UnicodeString KeyVersion = u"Version"_s;
const UnicodeString KeyModeInsert = u"ModeInsert"_s;
const UnicodeString KeyFnsCode = u"FnsCode"_s;
const UnicodeString KeyCompte = u"Compte"_s;
const UnicodeString KeyIdentifiant = u"Identifiant"_s;
const UnicodeString KeyMotDePasse = u"MotDePasse"_s;
const UnicodeString KeyDevisId = u"DevisId"_s;
const UnicodeString KeyDevisRef = u"DevisRef"_s;
const UnicodeString KeyAdresse = u"Adresse"_s;

// The supplier code the connector knows.
const AnsiString FnsCodeZembrel = QByteArrayLiteral("AF");

// Anything at the path counts, a folder too: the reader then says why it cannot read it, which tells the
// user more than "not configured" would.
bool configFileExists(const UnicodeString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace

ConfigReading readConnectorConfig(const UnicodeString &path, ConnectorConfig &config)
{
    ConfigReading reading;
    if (!configFileExists(path)) {
        reading.outcome = ConfigReading::FileMissing;
        return reading;
    }

    // A local object: the reader goes on every way out, an exception of a read included.
    const TIniFile ini(path);

    config.version = TextForms::toAnsi(ini.ReadString(SectionGeneral, KeyVersion, u"0"_s));
    config.modeInsert = ini.ReadBool(SectionGeneral, KeyModeInsert, true);
    const AnsiString fnsCode = TextForms::toAnsi(ini.ReadString(SectionGeneral, KeyFnsCode, UnicodeString()));
    applyFnsCode(fnsCode, config.refProd, config.refFourn);
    config.compte = TextForms::toAnsi(ini.ReadString(SectionUtilisateur, KeyCompte, UnicodeString()));
    config.identifiant = TextForms::toAnsi(ini.ReadString(SectionUtilisateur, KeyIdentifiant, UnicodeString()));
    config.motDePasse = TextForms::toAnsi(ini.ReadString(SectionUtilisateur, KeyMotDePasse, UnicodeString()));
    config.devisId = TextForms::toAnsi(ini.ReadString(SectionUpdate, KeyDevisId, UnicodeString()));
    config.devisRef = TextForms::toAnsi(ini.ReadString(SectionUpdate, KeyDevisRef, UnicodeString()));

    // An optional endpoint, so that a host can point the connector at a test or staging platform.
    reading.serviceAddress = ini.ReadString(SectionService, KeyAdresse, UnicodeString());
    if (!reading.serviceAddress.isEmpty() && !Platform::isWebAddress(reading.serviceAddress)) {
        reading.outcome = ConfigReading::InvalidServiceAddress;
        return reading;
    }

    reading.missing = firstMissingKey(config);
    if (reading.missing != RequiredKey::None)
        reading.outcome = ConfigReading::Incomplete;
    return reading;
}

UnicodeString readingMessage(const ConfigReading &reading)
{
    switch (reading.outcome) {
    case ConfigReading::FileMissing:
        return ConnectorTexts::notConfigured();
    case ConfigReading::InvalidServiceAddress:
        return ConnectorTexts::invalidServiceAddress();
    case ConfigReading::Complete:
    case ConfigReading::Incomplete:
        break;
    }
    return {};
}

RequiredKey firstMissingKey(const ConnectorConfig &config)
{
    if (config.compte.isEmpty())
        return RequiredKey::Compte;
    if (config.identifiant.isEmpty())
        return RequiredKey::Identifiant;
    if (config.motDePasse.isEmpty())
        return RequiredKey::MotDePasse;
    if (config.refProd.isEmpty() || config.refFourn.isEmpty())
        return RequiredKey::FnsCode;
    return RequiredKey::None;
}

UnicodeString requiredKeyName(RequiredKey key)
{
    switch (key) {
    case RequiredKey::Compte:
        return SectionUtilisateur + u'/' + KeyCompte;
    case RequiredKey::Identifiant:
        return SectionUtilisateur + u'/' + KeyIdentifiant;
    case RequiredKey::MotDePasse:
        return SectionUtilisateur + u'/' + KeyMotDePasse;
    case RequiredKey::FnsCode:
        return SectionGeneral + u'/' + KeyFnsCode;
    case RequiredKey::None:
        break;
    }
    return {};
}

QList<ConfigSectionKeys> connectorConfigLayout()
{
    return {
        {SectionGeneral, {KeyVersion, KeyModeInsert, KeyFnsCode}},
        {SectionUtilisateur, {KeyCompte, KeyIdentifiant, KeyMotDePasse}},
        {SectionUpdate, {KeyDevisId, KeyDevisRef}},
        {SectionService, {KeyAdresse}},
    };
}

void applyFnsCode(const AnsiString &code, AnsiString &refProd, AnsiString &refFourn)
{
    // Whole strings, letter case significant.
    if (code == FnsCodeZembrel) {
        refProd = RefProdGarageDoor;
        refFourn = RefFournZembrel;
    }
}
