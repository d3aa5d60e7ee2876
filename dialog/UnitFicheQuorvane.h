// ConfigurateurZembrel: the quote dialog, the one window and the one holder of the connector's state.
// SPDX-License-Identifier: MIT
#pragma once

#include "connector/ConnectorConfig.h"
#include "connector/ProxyFactory.h"
#include "platform/core/TextForms.h"
#include "platform/ui/BusyScope.h"
#include "platform/ui/Forms.h"
#include "service/quorvane_plinthor.h"

#include <QLabel>
#include <QPushButton>

#include <memory>
#include <type_traits>

namespace Ui {
class TFicheQuorvaneRecupDevis;
}

class TFicheQuorvaneRecupDevis : public TForm
{
    Q_OBJECT

public:
    // Builds the controls from the layout and the service proxy; makes no service call and touches no file.
    // An error of the proxy factory leaves the constructor.
    explicit TFicheQuorvaneRecupDevis(TComponent *Owner);
    ~TFicheQuorvaneRecupDevis() override;

    void SetTempFile(const AnsiString &path);
    void SetConfigFile(const AnsiString &path);
    AnsiString GetTempFile() const;
    AnsiString GetConfigFile() const;
    // The paths as the system gave them. The 8-bit form above loses what the ANSI code page cannot hold (Windows
    // would even map « Łódź » to another folder, « Lódz »): the files are opened at these, which the setters of
    // either form keep in step.
    void SetTempFilePath(const UnicodeString &path);
    void SetConfigFilePath(const UnicodeString &path);
    const UnicodeString &tempFilePath() const { return m_tempFilePath; }
    const UnicodeString &configFilePath() const { return m_configFilePath; }

    // The controls, in the layout's order.
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *btnDevisRecuperer = nullptr;
    QPushButton *btnAnnulerRecuperation = nullptr;
    QLabel *imgZembrel = nullptr;

    // What the last LoadConfig stored.
    using LoadedConfiguration = ConnectorConfig;
    LoadedConfiguration loadedConfiguration() const;
    // The service proxy the dialog calls.
    const NS_quorvane_plinthor::_di_QuorvanePortType &service() const { return FService; }
    // The token of the session started on activation; empty before.
    const UnicodeString &session() const { return FSession; }

    // Reads the configuration file into the fields; returns 1 when the dialog cannot go on.
    unsigned char LoadConfig(const AnsiString &path);
    unsigned char LoadConfig(const UnicodeString &path);
    // Turns the supplier code into the product and supplier references.
    void ApplyFnsCode(const AnsiString &code);

public slots:
    // Bound by name in the layout: activation, and the click of each button.
    void FormActivate();
    void btnDevisRecupererClick();
    void btnAnnulerRecuperationClick();

private:
    // Runs blocking work with the dialog busy: painted, wait cursor, « Récupérer le devis » disabled. « Annuler et
    // ne rien récupérer » and the close box still end the program: the call in progress is abandoned and EAbort
    // leaves the handler without a word, so that nothing more is called or written.
    template <class Call> auto whileBusy(Call &&call)
    {
        BusyScope busy(this, {btnDevisRecuperer}, {btnAnnulerRecuperation});
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            busy.end();
        } else {
            auto result = call();
            busy.end();
            return result;
        }
    }

    std::unique_ptr<Ui::TFicheQuorvaneRecupDevis> m_layout;
    UnicodeString m_tempFilePath;
    UnicodeString m_configFilePath;

    AnsiString FVersion;
    AnsiString FTempFile;
    AnsiString FConfigFile;
    NS_quorvane_plinthor::_di_QuorvanePortType FService;
    UnicodeString FSession;
    AnsiString FCompte;
    AnsiString FIdentifiant;
    AnsiString FMotDePasse;
    AnsiString FRefProd;
    AnsiString FRefFourn;
    AnsiString FDevisRef;
    AnsiString FDevisId;
    bool FModeInsert = false;
};

// The dialog the entry function creates.
extern TFicheQuorvaneRecupDevis *FicheQuorvaneRecupDevis;
