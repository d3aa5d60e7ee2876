// ConfigurateurZembrel: the retrieval of the finished quote into the hand-off file, and the cancellation.
// SPDX-License-Identifier: MIT
#include "UnitFicheQuorvane.h"

#include "Dialogs.h"
#include "StringList.h"

using namespace Qt::Literals::StringLiterals;

namespace QuoteRetrievalTexts {
const UnicodeString EmptyReference = u"Erreur lors de la récupération des données : DocumentRef vide."_s;
const UnicodeString EmptyXml = u"Erreur lors de la récupération des données : Xml vide."_s;
} // namespace QuoteRetrievalTexts

void TFicheQuorvaneRecupDevis::btnDevisRecupererClick()
{
    Platform::guardHandler([this] {
        const UnicodeString reference = whileBusy([this] { return FService->save(FSession); });
        if (reference.isEmpty()) {
            ShowMessage(QuoteRetrievalTexts::EmptyReference);
            return;
        }
        const UnicodeString xml = whileBusy([&] { return FService->getDataConfigurator(FSession, reference); });
        if (xml.isEmpty()) {
            ShowMessage(QuoteRetrievalTexts::EmptyXml);
            return;
        }
        whileBusy([&] {
            TStringList handOff;
            handOff.Add(xml);
            handOff.SaveToFile(TextForms::fromAnsi(GetTempFile()));
        });
        Close();
    });
}

void TFicheQuorvaneRecupDevis::btnAnnulerRecuperationClick()
{
    Platform::guardHandler([this] { Close(); });
}
