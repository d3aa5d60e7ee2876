// ConfigurateurZembrel: the retrieval of the finished quote into the hand-off file, and the cancellation.
// SPDX-License-Identifier: MIT
#include "dialog/UnitFicheQuorvane.h"

#include "connector/ConnectorTexts.h"
#include "dialog/FicheTexts.h"
#include "platform/core/Exception.h"
#include "platform/core/StringList.h"
#include "platform/ui/Dialogs.h"

void TFicheQuorvaneRecupDevis::btnDevisRecupererClick()
{
    Platform::guardHandler([this] {
        const UnicodeString reference = whileBusy([this] { return FService->save(FSession); });
        if (reference.isEmpty()) {
            ShowMessage(ConnectorTexts::emptyReference());
            return;
        }
        const UnicodeString xml = whileBusy([&] { return FService->getDataConfigurator(FSession, reference); });
        if (xml.isEmpty()) {
            ShowMessage(ConnectorTexts::emptyXml());
            return;
        }
        whileBusy([&] {
            TStringList handOff;
            handOff.Add(xml);
            try {
                handOff.SaveToFile(tempFilePath());
            } catch (const EAbort &) {
                throw;
            } catch (Exception &error) {
                // The platform holds the saved quote now: its reference is how the user finds it again.
                error.setMessage(error.Message() + FicheTexts::savedUnder(reference));
                throw;
            }
        });
        Close();
    });
}

void TFicheQuorvaneRecupDevis::btnAnnulerRecuperationClick()
{
    Platform::guardHandler([this] { Close(); });
}
