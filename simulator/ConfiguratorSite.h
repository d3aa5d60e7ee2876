// ConfigurateurZembrel local platform: the configurator site: its pages, its form and the quote's PDF, on the
// service's sessions and quotes.
// SPDX-License-Identifier: MIT
#pragma once

#include "simulator/PlatformHttp.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

class PlatformService;
class QUrlQuery;

// Each function answers one address of the site from the request's query or form, so it runs without a server.
class ConfiguratorSite
{
public:
    struct SavedDoor
    {
        QString session;
        QString quoteReference; // empty while the quote has none
    };

    explicit ConfiguratorSite(PlatformService &service);

    HttpReply configurator(const QUrlQuery &query) const;
    // The page's form, as posted; *saved tells where a door was stored, and stays empty when none was.
    HttpReply saveForm(QByteArray formBody, std::optional<SavedDoor> *saved);
    HttpReply configuratorList(const QUrlQuery &query) const;
    HttpReply quotePdf(const QUrlQuery &query) const;
    // The page's style sheet or script; path is ConfiguratorPage::StyleSheetPath or ConfiguratorPage::ScriptPath.
    static HttpReply pageFile(const QString &path);
    static HttpReply notFound(const QString &path);

private:
    PlatformService &m_service;
};
