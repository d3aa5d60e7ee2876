// ConfigurateurZembrel: reading the configuration file that the host writes into the dialog's fields.
// SPDX-License-Identifier: MIT
#include "UnitFicheQuorvane.h"

#include "Dialogs.h"
#include "FicheTexts.h"
#include "IniFile.h"
#include "Shell.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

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

unsigned char TFicheQuorvaneRecupDevis::LoadConfig(const AnsiString &path)
{
    unsigned char result = 0;
    const UnicodeString fileName = TextForms::fromAnsi(path);

    if (!configFileExists(fileName)) {
        ShowMessage(FicheTexts::notConfigured());
        return 1;
    }

    // A local object: the reader goes on every way out, an exception of a read included.
    const TIniFile ini(fileName);

    FVersion = TextForms::toAnsi(ini.ReadString(SectionGeneral, KeyVersion, u"0"_s));
    FModeInsert = ini.ReadBool(SectionGeneral, KeyModeInsert, true);
    const AnsiString fnsCode = TextForms::toAnsi(ini.ReadString(SectionGeneral, KeyFnsCode, UnicodeString()));
    ApplyFnsCode(fnsCode);
    FCompte = TextForms::toAnsi(ini.ReadString(SectionUtilisateur, KeyCompte, UnicodeString()));
    FIdentifiant = TextForms::toAnsi(ini.ReadString(SectionUtilisateur, KeyIdentifiant, UnicodeString()));
    FMotDePasse = TextForms::toAnsi(ini.ReadString(SectionUtilisateur, KeyMotDePasse, UnicodeString()));
    FDevisId = TextForms::toAnsi(ini.ReadString(SectionUpdate, KeyDevisId, UnicodeString()));
    FDevisRef = TextForms::toAnsi(ini.ReadString(SectionUpdate, KeyDevisRef, UnicodeString()));

    // An optional endpoint, so that a host can point the connector at a test or staging platform. Without
    // it the proxy is left as it is. It is checked before completeness so that a wrong address is reported
    // even in a file that lacks other keys.
    const UnicodeString address = ini.ReadString(SectionService, KeyAdresse, UnicodeString());
    if (!address.isEmpty()) {
        if (!Platform::isWebAddress(address)) {
            ShowMessage(FicheTexts::invalidServiceAddress());
            return 1;
        }
        FService = NS_quorvane_plinthor::MakeQuorvaneProxy(false, address, nullptr);
    }

    if (FCompte.isEmpty() || FIdentifiant.isEmpty() || FMotDePasse.isEmpty() || FRefProd.isEmpty()
        || FRefFourn.isEmpty())
        result = 1;

    return result;
}

void TFicheQuorvaneRecupDevis::ApplyFnsCode(const AnsiString &code)
{
    // Whole strings, letter case significant; an unknown code leaves the references as they were.
    if (code == FnsCodeZembrel) {
        FRefProd = RefProdGarageDoor;
        FRefFourn = RefFournZembrel;
    }
}
