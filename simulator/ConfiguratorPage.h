// ConfigurateurZembrel local platform: the HTML pages of the configurator.
// SPDX-License-Identifier: MIT
#pragma once

#include "simulator/PlatformQuote.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Every text that comes from a request or a record goes through MarkupEscape::value before it reaches a page. The pages
// load only their own style sheet and script from this server, so they work with no network at all.
namespace ConfiguratorPage {

inline constexpr char StyleSheetPath[] = "/configurateur/configurateur.css";
inline constexpr char ScriptPath[] = "/configurateur/configurateur.js";
inline constexpr char SavePath[] = "/configurateur/enregistrer";

struct Context
{
    QString session;
    QString refProd;
    QString refFourn;
    QString idPos;
    bool hasQuote = false;
    QString quoteReference; // empty while the quote has not been saved
    DoorConfiguration configuration;
};

QByteArray form(const Context &context);
QByteArray confirmation(const Context &context, const QString &configuratorUrl);
QByteArray formErrors(const QStringList &errors, const QString &configuratorUrl);
// A page that says one thing: an unknown session, an unknown product, a missing quote, a page not found.
QByteArray notice(const QString &title, const QString &text, const QString &backUrl = QString());
QByteArray productList(const QString &idPos, const QList<std::pair<QString, QString>> &productsAndUrls);
QByteArray home(const QString &endpointUrl, const QString &wsdlUrl, bool demoAccount);

} // namespace ConfiguratorPage
