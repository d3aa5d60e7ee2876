// ConfigurateurZembrel: the session start when the dialog becomes active.
// SPDX-License-Identifier: MIT
#include "dialog/UnitFicheQuorvane.h"

#include "connector/ConnectorTexts.h"
#include "connector/SessionChecks.h"
#include "connector/SessionRecords.h"
#include "dialog/FicheTexts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Shell.h"

using namespace NS_quorvane_plinthor;
using TextForms::fromAnsi;

void TFicheQuorvaneRecupDevis::FormActivate()
{
    Platform::guardHandler([this] {
        if (LoadConfig(configFilePath()) == 1) {
            Close();
            return;
        }
        if (!SessionChecks::versionAccepted(FVersion)) {
            ShowMessage(ConnectorTexts::updateModule());
            Close();
            return;
        }

        const bool failed = whileBusy([this] {
            FSession = FService->authenticatePlinthor(fromAnsi(FCompte), fromAnsi(FIdentifiant), fromAnsi(FMotDePasse));
            if (!FModeInsert) {
                FService->open(FSession, fromAnsi(FDevisRef));
                return false;
            }
            FService->createDocument(FSession);
            infoDocumentStruct document;
            SessionRecords::fillNewQuoteDocument(document);
            FService->setInfoDocument(FSession, &document);
            infoClientStruct client;
            SessionRecords::fillFixedClient(client);
            return !FService->setInfoClient(FSession, &client);
        });
        if (failed) {
            ShowMessage(ConnectorTexts::initialisationFailed());
            return;
        }

        const UnicodeString url = whileBusy([this] {
            getUrlProjectStruct project;
            SessionRecords::fillConfiguratorRequest(
                project, fromAnsi(FRefProd), fromAnsi(FRefFourn), fromAnsi(FDevisId));
            return FService->getUrlProject(FSession, &project);
        });
        const AnsiString shellUrl = TextForms::toAnsi(url);
        if (shellUrl.isEmpty()) {
            ShellOpen(shellUrl); // opens nothing, and the dialog waits
            return;
        }
        const UnicodeString address = SessionChecks::configuratorAddress(url);
        if (address.isEmpty()) {
            ShowMessage(ConnectorTexts::invalidConfiguratorUrl());
            return;
        }
        // Without a browser the user would wait for a page that never comes: the address, to open by hand.
        if (!ShellOpen(TextForms::toAnsi(address)))
            ShowMessage(FicheTexts::browserNotOpened(address));
    });
}
