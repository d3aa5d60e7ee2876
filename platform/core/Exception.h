// ConfigurateurZembrel: the base of every error the connector raises.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(const QString &message);
    ~Exception() override;

    const QString &Message() const { return m_message; }
    void setMessage(const QString &message);
    // UTF-8 form of the message, for code that only knows std::exception.
    const char *what() const noexcept override;

private:
    QString m_message;
    QByteArray m_what;
};

// The silent error: the user ended what was running (left the program during a service call). It unwinds the
// handler like any error, and no report shows it.
class EAbort : public Exception
{
public:
    EAbort();
};
