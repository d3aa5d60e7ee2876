// ConfigurateurZembrel tests: a raw SOAP client for the local platform, on QNetworkAccessManager and fixture files.
// SPDX-License-Identifier: MIT
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>

// What came back, read with QXmlStreamReader and nothing else.
struct SoapReply
{
    bool transportOk = false;
    QString transportError;
    int httpStatus = 0;
    QByteArray contentType;
    QByteArray body;

    bool wellFormed = false;
    QString envelopeNamespace;
    QString answerName; // local name of the body's first element
    QString answerNamespace;
    QString resultName; // first child of the answer struct
    QString resultType; // its xsi:type as written
    QString resultText;
    QString arrayType; // SOAP-ENC:arrayType of an array result
    QList<QHash<QString, QString>> items; // items of an array result: member name -> text ("" key for a string)

    bool isFault = false;
    QString faultCode;
    QString faultString;
    bool hasFailureType = false;
    QString failureTypeNamespace;
    int failureCode = 0;
    QString failureString;
    QString failureDetail;
};

class SoapTestClient
{
public:
    explicit SoapTestClient(QUrl endpoint);

    static QString fixturePath(const QString &name);
    // A fixture with each {{key}} replaced by its value, escaped as XML character data.
    static QByteArray fixture(const QString &name, const QHash<QString, QString> &values = {});

    SoapReply post(
        const QByteArray &body, const QByteArray &soapAction, bool withSoapAction = true, int timeoutMs = 30000);
    // Posts the fixture of the operation with the usual quoted SOAPAction.
    SoapReply call(const QString &operation, const QHash<QString, QString> &values = {});
    // authenticatePlinthor with the demo account, answering the session token.
    QString login(const QString &compte = QStringLiteral("DEMO"), const QString &identifiant = QStringLiteral("demo"),
        const QString &motDePasse = QStringLiteral("demo"));

    QNetworkAccessManager &network() { return m_network; }

private:
    QUrl m_endpoint;
    QNetworkAccessManager m_network;
};

SoapReply parseSoapReply(const QByteArray &body);
