// ConfigurateurZembrel local platform: a quote document, the garage door it holds and its price.
// SPDX-License-Identifier: MIT
#pragma once

#include "simulator/RecordedCall.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QUrlQuery;

struct CatalogueChoice
{
    QString code;
    QString label;
    qint64 priceCents = 0; // a model's base price; the surcharge of a colour or a motor
    qint64 squareMetreCents = 0; // models only: price of each square metre of door
};

// The garage door tariff, in euro cents before tax. The configurator page receives it as JSON and computes the
// price shown with the same integer arithmetic as DoorConfiguration, so page and quote never disagree by a cent.
namespace DoorCatalogue {
inline constexpr int MinWidth = 2000;
inline constexpr int MaxWidth = 5500;
inline constexpr int MinHeight = 1800;
inline constexpr int MaxHeight = 3000;
inline constexpr int MaxWindows = 6;
inline constexpr int MinQuantity = 1;
inline constexpr int MaxQuantity = 10;
inline constexpr qint64 WindowCents = 6500;
inline constexpr int VatPercent = 20;

const QList<CatalogueChoice> &models();
const QList<CatalogueChoice> &colours();
const QList<CatalogueChoice> &motors();
const CatalogueChoice *find(const QList<CatalogueChoice> &choices, const QString &code);
QByteArray tariffJson();
} // namespace DoorCatalogue

struct DoorConfiguration
{
    QString model = QStringLiteral("sectionnelle");
    int width = 2400; // millimetres
    int height = 2000; // millimetres
    QString colour = QStringLiteral("creme");
    QString motor = QStringLiteral("standard");
    int windows = 0;
    int quantity = 1;

    qint64 unitPriceCents() const;
    qint64 totalCents() const;

    // Reads the configurator form; on refusal *errors holds one French sentence per faulty field.
    static bool fromForm(const QUrlQuery &form, DoorConfiguration *configuration, QStringList *errors);
};

// "1 234,56 €", with no-break spaces as French typesetting wants.
QString formatEuros(qint64 cents);
// "1234.56", the form of an amount in the quote's XML.
QString decimalAmount(qint64 cents);

struct PlatformQuote
{
    int id = 0;
    QString account;
    QString reference; // given by save; empty before
    QString documentType = QStringLiteral("DEV");
    QList<RecordedMember> documentInfo; // as setInfoDocument sent them, absent members left out
    QList<RecordedMember> clientInfo; // as setInfoClient sent them
    bool hasProduct = false;
    QString refProd;
    QString refFourn;
    QString idPos;
    DoorConfiguration configuration;
    bool configurationSaved = false;

    QString toXml() const;
    // The same quote grown to exactly targetBytes bytes of UTF-8 (or its natural size when that is larger), already
    // escaped as XML character data. Built by repeating one escaped block, so 50 MB take milliseconds.
    QByteArray escapedXmlOfSize(qint64 targetBytes) const;
};

QString productLabel(const QString &refProd);
QString supplierLabel(const QString &refFourn);

// One configurator on offer, as getListAssistant lists them.
struct AssistantEntry
{
    QString refProd;
    QString libProd;
    QString refFourn;
    QString libFourn;
};
