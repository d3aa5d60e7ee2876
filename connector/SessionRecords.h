// ConfigurateurZembrel: the message records that the session start sends, filled in one place.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"
#include "service/quorvane_plinthor.h"

namespace SessionRecords {

// A quote (DEV), its references empty.
void fillNewQuoteDocument(NS_quorvane_plinthor::infoDocumentStruct &document);
// The same client for every quote: "plinthor", everything else sent empty.
void fillFixedClient(NS_quorvane_plinthor::infoClientStruct &client);
// The configurator page of a product; idPos is always sent, empty included.
void fillConfiguratorRequest(NS_quorvane_plinthor::getUrlProjectStruct &project, const UnicodeString &refProd,
    const UnicodeString &refFourn, const UnicodeString &idPos);

} // namespace SessionRecords
