// ConfigurateurZembrel: the base of every error the connector raises.
// SPDX-License-Identifier: MIT
#include "platform/core/Exception.h"

Exception::Exception(const QString &message)
    : m_message(message)
    , m_what(message.toUtf8())
{
}

Exception::~Exception() = default;

void Exception::setMessage(const QString &message)
{
    m_message = message;
    m_what = message.toUtf8();
}

const char *Exception::what() const noexcept
{
    return m_what.constData();
}

EAbort::EAbort()
    : Exception(QString())
{
}
