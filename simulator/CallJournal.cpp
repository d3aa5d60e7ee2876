// ConfigurateurZembrel local platform: the journal of the calls that the endpoint received.
// SPDX-License-Identifier: MIT
#include "simulator/CallJournal.h"

#include <QtCore/QMutexLocker>

// Keeps the received calls and the count of refused requests behind one mutex, which each method
// holds for its whole body; readers get their own copies, so later recording does not change them.
void CallJournal::record(const RecordedCall &call)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append(call);
}

void CallJournal::countRejected()
{
    QMutexLocker lock(&m_mutex);
    ++m_rejected;
}

QList<RecordedCall> CallJournal::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

QStringList CallJournal::operations() const
{
    QMutexLocker lock(&m_mutex);
    QStringList list;
    for (const RecordedCall &call : std::as_const(m_calls))
        list.append(call.operation);
    return list;
}

int CallJournal::rejectedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_rejected;
}

void CallJournal::clear()
{
    // One lock covers both resets, so no reader finds the list emptied beside the old count.
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
    m_rejected = 0;
}
