// ConfigurateurZembrel: the quote dialog, the one window and the one holder of the connector's state.
// SPDX-License-Identifier: MIT
#include "dialog/UnitFicheQuorvane.h"

#include "resources/ZembrelResources.h"
#include "ui_UnitFicheQuorvane.h"

#include <utility>

// Builds and clears the quote dialog's state and keeps its two file paths in both text forms. The
// constructor fills the controls, then builds a first proxy, which LoadConfig replaces when the
// configuration names an address. LoadConfig also starts each reading from the snapshot that
// loadedConfiguration takes of the fields.
TFicheQuorvaneRecupDevis *FicheQuorvaneRecupDevis = nullptr;

TFicheQuorvaneRecupDevis::TFicheQuorvaneRecupDevis(TComponent *Owner)
    : TForm(Owner)
    , m_layout(std::make_unique<Ui::TFicheQuorvaneRecupDevis>())
{
    initZembrelResources();
    LoadLayout(*m_layout);
    Label1 = m_layout->Label1;
    Label2 = m_layout->Label2;
    btnDevisRecuperer = m_layout->btnDevisRecuperer;
    btnAnnulerRecuperation = m_layout->btnAnnulerRecuperation;
    imgZembrel = m_layout->imgZembrel;

    // The default endpoint until the configuration names another.
    FService = ConnectorProxy::build();
    // The first LoadConfig passes this value to the reader as its starting mode. While it holds,
    // FormActivate creates a new document instead of opening the one in FDevisRef.
    FModeInsert = true;
}

TFicheQuorvaneRecupDevis::~TFicheQuorvaneRecupDevis()
{
    // The session is not closed on the service: giving up the reference ends the proxy, nothing more.
    FDevisId.clear();
    FDevisRef.clear();
    FRefFourn.clear();
    FRefProd.clear();
    FMotDePasse.clear();
    FIdentifiant.clear();
    FCompte.clear();
    FSession.clear();
    FService.reset();
    FConfigFile.clear();
    FTempFile.clear();
    m_configFilePath.clear();
    m_tempFilePath.clear();
    FVersion.clear();
}

void TFicheQuorvaneRecupDevis::SetTempFile(const AnsiString &path)
{
    FTempFile = path;
    // btnDevisRecupererClick saves to this form, so changing FTempFile alone would not move the
    // output.
    m_tempFilePath = TextForms::fromAnsi(path);
}

void TFicheQuorvaneRecupDevis::SetConfigFile(const AnsiString &path)
{
    FConfigFile = path;
    m_configFilePath = TextForms::fromAnsi(path);
}

void TFicheQuorvaneRecupDevis::SetTempFilePath(const UnicodeString &path)
{
    m_tempFilePath = path;
    FTempFile = TextForms::toAnsi(path);
}

void TFicheQuorvaneRecupDevis::SetConfigFilePath(const UnicodeString &path)
{
    m_configFilePath = path;
    FConfigFile = TextForms::toAnsi(path);
}

AnsiString TFicheQuorvaneRecupDevis::GetTempFile() const
{
    return FTempFile;
}

AnsiString TFicheQuorvaneRecupDevis::GetConfigFile() const
{
    return FConfigFile;
}

TFicheQuorvaneRecupDevis::LoadedConfiguration TFicheQuorvaneRecupDevis::loadedConfiguration() const
{
    // Values are matched by position: two neighbouring AnsiString fields swapped here would still
    // compile.
    return {FVersion, FModeInsert, FCompte, FIdentifiant, FMotDePasse, FRefProd, FRefFourn, FDevisRef, FDevisId};
}
