// ConfigurateurZembrel: the message records that the session start sends, filled in one place.
// SPDX-License-Identifier: MIT
#include "connector/SessionRecords.h"

using namespace Qt::Literals::StringLiterals;
using namespace NS_quorvane_plinthor;

namespace SessionRecords {

// Fills message records that the caller owns, in place, checking nothing. The document and client
// records get constants, while the configurator request copies the caller's three values.
void fillNewQuoteDocument(infoDocumentStruct &document)
{
    document.setType(DEV);
    document.refDoc = UnicodeString();
    document.refChantier = UnicodeString();
    document.dateCreation = UnicodeString();
}

void fillFixedClient(infoClientStruct &client)
{
    client.codeclient = UnicodeString();
    client.categorie = UnicodeString();
    client.setCivilite(UnicodeString());
    client.nom = u"plinthor"_s;
    client.setPrenom(UnicodeString());
    client.adresse1 = UnicodeString();
    client.cp = UnicodeString();
    client.ville = UnicodeString();
}

void fillConfiguratorRequest(getUrlProjectStruct &project, const UnicodeString &refProd, const UnicodeString &refFourn,
    const UnicodeString &idPos)
{
    project.refProd = refProd;
    project.refFourn = refFourn;
    // Set even when idPos is empty, since the field must be part of the message; a test for empty
    // here would drop it.
    project.setIdPos(idPos);
}

} // namespace SessionRecords
