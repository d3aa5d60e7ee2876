// ConfigurateurZembrel tests: reads a SOAP request back with QXmlStreamReader, for checks on its form.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct InspectedElement
{
    QString nameSpace;
    QString name;
    QString typeNamespace; // xsi:type, its prefix resolved
    QString typeName;
    bool hasType = false;
    QString text;
    QList<InspectedElement> children;

    QStringList childNames() const;
    const InspectedElement *child(const QString &name) const;
};

struct InspectedEnvelope
{
    bool wellFormed = false;
    QString error;
    QString envelopeNamespace;
    QString encodingStyle; // on the Envelope or on the Body
    QStringList declaredNamespaces; // on the Envelope
    bool hasHeader = false;
    QList<InspectedElement> bodyChildren;

    const InspectedElement &operation() const { return bodyChildren.front(); }
};

namespace EnvelopeInspector {
InspectedEnvelope inspect(const QByteArray &xml);
}
