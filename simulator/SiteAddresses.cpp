// ConfigurateurZembrel local platform: the addresses of the configurator site, as the service answers them and as
// the site serves them.
// SPDX-License-Identifier: MIT
#include "simulator/SiteAddresses.h"

#include <QtCore/QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

QString percent(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

namespace SiteAddresses {

QString configurator(const QString &baseUrl, const QString &session, const QString &refProd, const QString &refFourn,
    const QString &idPos)
{
    return u"%1%2?session=%3&refProd=%4&refFourn=%5&idPos=%6"_s.arg(baseUrl, QString::fromUtf16(ConfiguratorPath),
        percent(session), percent(refProd), percent(refFourn), percent(idPos));
}

QString configuratorList(const QString &baseUrl, const QString &session, const QString &idPos)
{
    return u"%1%2?session=%3&idPos=%4"_s.arg(
        baseUrl, QString::fromUtf16(ConfiguratorListPath), percent(session), percent(idPos));
}

QString quotePdf(const QString &baseUrl, const QString &session, const QString &reference)
{
    return u"%1%2?session=%3&ref=%4"_s.arg(
        baseUrl, QString::fromUtf16(QuotePdfPath), percent(session), percent(reference));
}

} // namespace SiteAddresses
