// ConfigurateurZembrel local platform: the addresses of the configurator site, as the service answers them and as
// the site serves them.
// SPDX-License-Identifier: MIT
#pragma once

#include <QtCore/QString>

namespace SiteAddresses {

inline constexpr char16_t ConfiguratorPath[] = u"/configurateur";
inline constexpr char16_t ConfiguratorListPath[] = u"/configurateurs";
inline constexpr char16_t QuotePdfPath[] = u"/devis/pdf";

// Each address is baseUrl ("http://127.0.0.1:<port>") followed by its path and its query, values percent-encoded.
QString configurator(const QString &baseUrl, const QString &session, const QString &refProd, const QString &refFourn,
    const QString &idPos);
QString configuratorList(const QString &baseUrl, const QString &session, const QString &idPos);
QString quotePdf(const QString &baseUrl, const QString &session, const QString &reference);

} // namespace SiteAddresses
