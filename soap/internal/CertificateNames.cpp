// ConfigurateurZembrel: whether a server's certificate is that of the host the connector asked for.
// SPDX-License-Identifier: MIT
#include "soap/internal/CertificateNames.h"

#include "soap/SoapErrors.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QUrl>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

QString withoutFinalDot(const QString &name)
{
    return name.endsWith(u'.') ? name.chopped(1) : name;
}

// A DNS name in the form names are compared in: its ASCII form in lower case, without a final dot. Empty when it
// is no valid name.
QString comparable(const QString &name)
{
    return QString::fromLatin1(QUrl::toAce(withoutFinalDot(name))).toLower();
}

// A certificate's name against a host name that is already comparable.
bool namesHost(const QString &presented, const QString &host)
{
    const QString name = withoutFinalDot(presented);
    if (!name.contains(u'*')) {
        const QString ace = comparable(name);
        return !ace.isEmpty() && ace == host;
    }
    // "*.example.com": the star is the whole left-most label and the only one; what follows it is a name of at
    // least two labels, matched as it stands.
    if (!name.startsWith(u"*."_s) || name.indexOf(u'*', 1) >= 0)
        return false;
    const QString rest = comparable(name.sliced(2));
    if (rest.isEmpty() || !rest.contains(u'.') || !QHostAddress(rest).isNull())
        return false;
    const qsizetype dot = host.indexOf(u'.');
    return dot > 0 && QStringView(host).sliced(dot + 1) == rest;
}

} // namespace

namespace CertificateNames {

Presented of(const QSslCertificate &certificate)
{
    Presented presented;
    const auto alternatives = certificate.subjectAlternativeNames();
    // The map gives the entries of one kind from the last to the first; they are shown in the certificate's order.
    presented.dnsNames = alternatives.values(QSsl::DnsEntry);
    presented.ipAddresses = alternatives.values(QSsl::IpAddressEntry);
    std::reverse(presented.dnsNames.begin(), presented.dnsNames.end());
    std::reverse(presented.ipAddresses.begin(), presented.ipAddresses.end());
    presented.commonNames = certificate.subjectInfo(QSslCertificate::CommonName);
    return presented;
}

bool matches(const Presented &presented, const QString &host)
{
    const QHostAddress address(host);
    if (!address.isNull()) {
        for (const QString &ip : presented.ipAddresses) {
            if (QHostAddress(ip).isEqual(address, QHostAddress::StrictConversion))
                return true;
        }
        return false;
    }
    const QString reference = comparable(host);
    if (reference.isEmpty())
        return false;
    // The common name is the legacy place of the name, for certificates that have no other.
    const QStringList &names = presented.dnsNames.isEmpty() ? presented.commonNames : presented.dnsNames;
    for (const QString &name : names) {
        if (namesHost(name, reference))
            return true;
    }
    return false;
}

QString mismatch(const Presented &presented, const QString &host)
{
    const QStringList &names = presented.dnsNames.isEmpty() ? presented.commonNames : presented.dnsNames;
    return SoapErrors::certificateNameMismatch(host, names, presented.ipAddresses);
}

} // namespace CertificateNames
