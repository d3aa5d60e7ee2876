// ConfigurateurZembrel: the session start when the dialog becomes active.
// SPDX-License-Identifier: MIT
#include "UnitFicheQuorvane.h"

#include "Dialogs.h"
#include "FicheTexts.h"
#include "Shell.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;
using namespace NS_quorvane_plinthor;
using TextForms::fromAnsi;

namespace {

// The shell runs whatever it is handed: only a web address from the service may reach it.
bool isWebAddress(const UnicodeString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == u"http" || scheme == u"https") && !parsed.host().isEmpty();
}

} // namespace

void TFicheQuorvaneRecupDevis::FormActivate()
{
    Platform::guardHandler([this] {
        if (LoadConfig(GetConfigFile()) == 1) {
            Close();
            return;
        }
        // A case-sensitive comparison of the whole texts: "1.0" and "01" do not pass.
        if (ExpectedConfigVersion != FVersion) {
            ShowMessage(FicheTexts::updateModule());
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
            document.setType(DEV);
            document.refDoc = UnicodeString();
            document.refChantier = UnicodeString();
            document.dateCreation = UnicodeString();
            FService->setInfoDocument(FSession, &document);
            // The same fixed client for every quote.
            infoClientStruct client;
            client.codeclient = UnicodeString();
            client.categorie = UnicodeString();
            client.setCivilite(UnicodeString());
            client.nom = u"plinthor"_s;
            client.setPrenom(UnicodeString());
            client.adresse1 = UnicodeString();
            client.cp = UnicodeString();
            client.ville = UnicodeString();
            return !FService->setInfoClient(FSession, &client);
        });
        if (failed) {
            ShowMessage(FicheTexts::initialisationFailed());
            return;
        }

        const UnicodeString url = whileBusy([this] {
            getUrlProjectStruct project;
            project.refProd = fromAnsi(FRefProd);
            project.refFourn = fromAnsi(FRefFourn);
            project.setIdPos(fromAnsi(FDevisId));
            return FService->getUrlProject(FSession, &project);
        });
        const AnsiString shellUrl = TextForms::toAnsi(url);
        if (!shellUrl.isEmpty() && !isWebAddress(fromAnsi(shellUrl))) {
            ShowMessage(FicheTexts::invalidConfiguratorUrl());
            return;
        }
        ShellOpen(shellUrl);
    });
}
