// ConfigurateurZembrel: the entry function. The host starts the connector with the hand-off file and the
// configuration file; the exit status is 0 on every path, the hand-off file alone tells the outcome.
// SPDX-License-Identifier: MIT
#include "app/EntryTexts.h"
#include "dialog/UnitFicheQuorvane.h"
#include "platform/core/CommandLine.h"
#include "platform/core/Exception.h"
#include "platform/core/SystemPath.h"
#include "platform/core/TextForms.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StyleManager.h"
#include "resources/ZembrelResources.h"

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    // Message boxes need the application object, so it comes before everything else.
    TApplication application(argc, argv);
    initZembrelResources();

    try {
        if (ParamCount() != 2) {
            ShowMessage(EntryTexts::wrongArguments());
        } else {
            Application->Initialize();
            Application->MainFormOnTaskBar = true;
            TStyleManager::TrySetStyle(u"Smokey Quartz Kamri"_s, true);
            Application->CreateForm(FicheQuorvaneRecupDevis);
            // The paths keep the system's own form: an 8-bit copy would name another file on Windows.
            FicheQuorvaneRecupDevis->SetTempFilePath(Platform::usablePath(ParamStr(1)));
            FicheQuorvaneRecupDevis->SetConfigFilePath(Platform::usablePath(ParamStr(2)));
            Application->Run();
        }
    } catch (const Exception &error) {
        Application->ShowException(error);
    } catch (...) {
        try {
            throw Exception(u""_s);
        } catch (const Exception &error) {
            Application->ShowException(error);
        }
    }
    return 0;
}
