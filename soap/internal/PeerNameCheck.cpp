// ConfigurateurZembrel: the server's certificate checked against the host asked for, before the request goes.
// SPDX-License-Identifier: MIT
#include "soap/internal/PeerNameCheck.h"

#include "soap/internal/CertificateNames.h"

#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslError>

#include <algorithm>

PeerNameCheck::PeerNameCheck(QNetworkReply *reply, const QString &host)
{
    // Both signals come from the HTTP thread, which waits until the slot has run: an abort here comes before
    // the request is written.
    m_encrypted = QObject::connect(reply, &QNetworkReply::encrypted, reply, [this, reply, host] {
        const CertificateNames::Presented presented = CertificateNames::of(reply->sslConfiguration().peerCertificate());
        if (CertificateNames::matches(presented, host))
            return;
        m_refusal = CertificateNames::mismatch(presented, host);
        reply->abort();
    });
    m_sslErrors
        = QObject::connect(reply, &QNetworkReply::sslErrors, reply, [this, host](const QList<QSslError> &errors) {
              const bool nameOnly = !errors.isEmpty()
                  && std::all_of(errors.cbegin(), errors.cend(),
                      [](const QSslError &error) { return error.error() == QSslError::HostNameMismatch; });
              if (nameOnly)
                  m_refusal = CertificateNames::mismatch(CertificateNames::of(errors.constFirst().certificate()), host);
          });
}

PeerNameCheck::~PeerNameCheck()
{
    QObject::disconnect(m_encrypted);
    QObject::disconnect(m_sslErrors);
}
