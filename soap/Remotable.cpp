// ConfigurateurZembrel: base classes of the records and faults that travel over SOAP.
// SPDX-License-Identifier: MIT
#include "soap/Remotable.h"

TRemotable::TRemotable() = default;
TRemotable::~TRemotable() = default;

ERemotableException::ERemotableException()
    : Exception(QString())
{
}

ERemotableException::ERemotableException(const QString &message, const QString &faultCode, const QString &faultActor)
    : Exception(message)
    , m_faultCode(faultCode)
    , m_faultActor(faultActor)
{
}

ERemotableException::~ERemotableException() = default;
