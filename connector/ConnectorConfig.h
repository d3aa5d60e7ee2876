// ConfigurateurZembrel: the configuration file that the host writes, read with the connector's rules.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"

#include <QList>
#include <QStringList>

// Version of the configuration file this program reads.
extern const AnsiString ExpectedConfigVersion;
// Product and supplier references of the configurator request for the supplier's garage doors.
extern const AnsiString RefProdGarageDoor;
extern const AnsiString RefFournZembrel;

// What a reading stores, in the 8-bit form the dialog keeps.
struct ConnectorConfig
{
    AnsiString version;
    bool modeInsert = true;
    AnsiString compte;
    AnsiString identifiant;
    AnsiString motDePasse;
    AnsiString refProd;
    AnsiString refFourn;
    AnsiString devisRef;
    AnsiString devisId;
};

// The keys that a usable file cannot do without, in the order they are tested.
enum class RequiredKey {
    None,
    Compte,
    Identifiant,
    MotDePasse,
    FnsCode, // present, but only "AF" is known
};

struct ConfigReading
{
    enum Outcome {
        Complete,
        FileMissing,
        InvalidServiceAddress,
        Incomplete, // `missing` names the first key at fault
    };
    Outcome outcome = Complete;
    RequiredKey missing = RequiredKey::None;
    // Service/Adresse as read; empty when the default endpoint applies.
    UnicodeString serviceAddress;
};

// Reads the file at `path` into `config`. A missing file changes nothing. Otherwise every field is read, and a
// supplier code other than "AF" leaves the references as they were; an invalid Service/Adresse is reported before
// completeness, so that a wrong address is told even in a file that lacks other keys. Raises what the INI reader
// raises on a file it cannot read.
ConfigReading readConnectorConfig(const UnicodeString &path, ConnectorConfig &config);

// The message the connector shows for a reading that stops it: a missing file or an invalid address. Empty for a
// complete file and for an incomplete one, on which the connector closes without a word.
UnicodeString readingMessage(const ConfigReading &reading);

// The first required key that `config` lacks.
RequiredKey firstMissingKey(const ConnectorConfig &config);
// "Section/Key", as the file spells it.
UnicodeString requiredKeyName(RequiredKey key);

// The sections of the file and the keys the connector reads in each, spelled as the host writes them.
struct ConfigSectionKeys
{
    UnicodeString section;
    QStringList keys;
};
QList<ConfigSectionKeys> connectorConfigLayout();

// Turns the supplier code into the product and supplier references; an unknown code leaves them as they were.
void applyFnsCode(const AnsiString &code, AnsiString &refProd, AnsiString &refFourn);
