// ConfigurateurZembrel local platform: the journal of the calls that the endpoint received.
// SPDX-License-Identifier: MIT
#pragma once

#include "simulator/RecordedCall.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QStringList>

// Every call that could be read as a call of a known operation, in the order received, faults included, and the
// number of requests refused before that. Tests read it from their own threads while the platform writes it.
class CallJournal
{
public:
    void record(const RecordedCall &call);
    void countRejected();

    QList<RecordedCall> calls() const;
    QStringList operations() const;
    int rejectedCount() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QList<RecordedCall> m_calls;
    int m_rejected = 0;
};
