// ConfigurateurZembrel: the server's certificate checked against the host asked for, before the request goes.
// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaObject>
#include <QString>

#include <optional>

class QNetworkReply;

/**
 * Qt's TLS backends accept a certificate whose common name is the host even when its DNS alternative names are
 * others, and compare an address with DNS names; a certificate must name the host as CertificateNames says. The
 * check runs once the handshake is done, while Qt's HTTP thread waits for it, and ends the exchange before a
 * byte of the request is sent. A host that Qt itself finds missing from the certificate is said in the same words.
 */
class PeerNameCheck
{
public:
    PeerNameCheck(QNetworkReply *reply, const QString &host);
    ~PeerNameCheck();
    PeerNameCheck(const PeerNameCheck &) = delete;
    PeerNameCheck &operator=(const PeerNameCheck &) = delete;

    /** Why the certificate is not the host's, once the exchange was ended for it. */
    const std::optional<QString> &refusal() const { return m_refusal; }

private:
    std::optional<QString> m_refusal;
    QMetaObject::Connection m_encrypted;
    QMetaObject::Connection m_sslErrors;
};
