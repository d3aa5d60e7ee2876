// ConfigurateurZembrel local platform: what the platform saw of one call, for the tests.
// SPDX-License-Identifier: MIT
#include "simulator/RecordedCall.h"

#include <QtCore/QStringList>

// True for a nil or empty member too: presence is what counts, not content.
bool RecordedParameter::hasMember(const QString &memberName) const
{
    return member(memberName) != nullptr;
}

const RecordedMember *RecordedParameter::member(const QString &memberName) const
{
    // With duplicate names the first one received wins. The pointer leads into members and is
    // valid until that list changes or goes away.
    for (const RecordedMember &m : members) {
        if (m.name == memberName)
            return &m;
    }
    return nullptr;
}

QString RecordedParameter::memberValue(const QString &memberName) const
{
    // Absent, nil and empty members look the same here; use member() to tell them apart.
    const RecordedMember *m = member(memberName);
    return m ? m->value : QString();
}

QStringList RecordedParameter::memberNames() const
{
    QStringList names;
    for (const RecordedMember &m : members)
        names.append(m.name);
    return names;
}

// Null when the parameter was not sent; the pointer belongs to this call's list.
const RecordedParameter *RecordedCall::parameter(const QString &name) const
{
    for (const RecordedParameter &p : parameters) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

QString RecordedCall::text(const QString &name) const
{
    // Also empty for a Record or Nil parameter, since the reader fills text for the String kind
    // alone.
    const RecordedParameter *p = parameter(name);
    return p ? p->text : QString();
}

QStringList RecordedCall::parameterNames() const
{
    QStringList names;
    for (const RecordedParameter &p : parameters)
        names.append(p.name);
    return names;
}
