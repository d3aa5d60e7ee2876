// ConfigurateurZembrel: base classes of the records and faults that travel over SOAP.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/Exception.h"

/**
 * Base of every record that travels over SOAP. Reading and writing XML is generic: the record's
 * TypeInfo (typeInfoOf<R>()) publishes its ordered member table.
 */
class TRemotable
{
public:
    TRemotable();
    virtual ~TRemotable();

    TRemotable(const TRemotable &) = default;
    TRemotable &operator=(const TRemotable &) = default;
};

/** Base of the exceptions that travel as SOAP faults; the message is the fault's faultstring. */
class ERemotableException : public Exception
{
public:
    ERemotableException();
    explicit ERemotableException(const QString &message, const QString &faultCode = {}, const QString &faultActor = {});
    ~ERemotableException() override;

    // The SOAP faultcode as it came, qualified or not.
    const QString &FaultCode() const { return m_faultCode; }
    const QString &FaultActor() const { return m_faultActor; }
    void setFaultCode(const QString &code) { m_faultCode = code; }
    void setFaultActor(const QString &actor) { m_faultActor = actor; }

private:
    QString m_faultCode;
    QString m_faultActor;
};
