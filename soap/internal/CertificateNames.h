// ConfigurateurZembrel: whether a server's certificate is that of the host the connector asked for.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

class QSslCertificate;

namespace CertificateNames {

/** The identities a certificate presents for its server. */
struct Presented
{
    QStringList dnsNames; // DNS entries of the subject alternative names
    QStringList ipAddresses; // IP address entries of the same
    QStringList commonNames; // of the subject
};

Presented of(const QSslCertificate &certificate);

/**
 * Whether `presented` names `host`: an IP address only by an IP alternative name; a host name by a DNS
 * alternative name, or by a common name when the certificate has no DNS alternative name at all. A wildcard is a
 * whole left-most label standing for exactly one label, never for an address, and never beside a top-level
 * domain alone.
 */
bool matches(const Presented &presented, const QString &host);

/** Why `presented` does not name `host`, as a transport message says it. */
QString mismatch(const Presented &presented, const QString &host);

} // namespace CertificateNames
