// ConfigurateurZembrel: the body of a request, which the HTTP layer can read only once.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QIODevice>

// Qt's HTTP layer sends a request again by itself when its connection closes before an answer starts (a reused
// keep-alive connection the server was closing, a server that reads and closes). A body that cannot be read a second
// time makes it fail instead, with ContentReSendError: a second createDocument or save would be a second document on
// the platform. Qt reads it without a copy of its own only with DoNotBufferUploadDataAttribute and a Content-Length.
class OneShotUpload : public QIODevice
{
public:
    explicit OneShotUpload(const QByteArray &body);

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 size() const override { return m_body.size(); }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_body;
    qint64 m_read = 0;
};
