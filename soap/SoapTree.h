// ConfigurateurZembrel: the body of a SOAP answer as a small tree, with its multi-reference values indexed.
// SPDX-License-Identifier: MIT
#pragma once

#include "RemClassRegistry.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct SoapElement
{
    QString nameSpace;
    QString name;
    QString id;
    QString href; // without its leading '#'
    std::optional<XmlTypeName> xsiType;
    bool nil = false;
    bool notRoot = false; // SOAP-ENC:root="0": a multi-reference value, not the answer itself
    QString text; // every text and CDATA piece directly inside, in order
    qsizetype textPosition = 0; // where in the parent's text this element stands
    std::vector<std::unique_ptr<SoapElement>> children;
    // Filled on first use: a value that many references share is read once, not once per reference.
    mutable std::optional<QString> allText;
    mutable const SoapElement *resolved = nullptr;

    /** Text of the element and all its descendants, in document order. */
    QString textContent() const;
    const SoapElement *firstChild(const QString &localName) const;
};

struct SoapDocument
{
    enum class Problem {
        None,
        NotWellFormed,
        NotSoap,
        Dtd,
        TooDeep,
    };

    Problem problem = Problem::None;
    QString problemDetail;
    qint64 line = 0;
    qint64 column = 0;

    std::unique_ptr<SoapElement> body; // the Body element
    QHash<QString, const SoapElement *> ids; // every element of the body with an id, the first of each id

    /** Follows href chains to the element that holds the value; raises SoapError on a cycle or a missing id. */
    const SoapElement &resolve(const SoapElement &element) const;
};

namespace SoapTree {

/** Reads an envelope; never raises: a document that cannot be used says why in `problem`. */
SoapDocument parse(const QByteArray &bytes);

} // namespace SoapTree
