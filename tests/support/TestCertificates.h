// ConfigurateurZembrel tests: a certificate authority of the test's own and the server certificates it signs.
// SPDX-License-Identifier: MIT
#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

#include <optional>

/**
 * Made with the openssl command in a folder of the test's, so that every run has fresh keys and no certificate
 * is kept in the sources. The authority is trusted by no one but the test that trusts it.
 */
class TestCertificates
{
public:
    struct Issued
    {
        QSslCertificate certificate;
        QSslKey key;
    };

    /** Makes the authority in `folder`; error() says why when it cannot. */
    explicit TestCertificates(const QString &folder);

    bool isValid() const { return !m_authority.isNull(); }
    QString error() const { return m_error; }
    const QSslCertificate &authority() const { return m_authority; }

    /**
     * A server certificate signed by the authority, with `commonName` as its subject (none when empty) and the
     * alternative names in openssl's form ("DNS:localhost", "IP:127.0.0.1"); no extension at all when the list is
     * empty. `tag` names its files.
     */
    std::optional<Issued> issue(const QString &tag, const QString &commonName, const QStringList &alternativeNames);

    /** The command the certificates are made with, or empty when the system has none. */
    static QString openssl();

private:
    bool run(const QStringList &arguments);

    QString m_folder;
    QSslCertificate m_authority;
    QString m_error;
};
