// ConfigurateurZembrel diagnostics: one secret found in a text in every form the text may carry it, and replaced.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <vector>

/**
 * Finds the secret where it stands as a word of its own (not inside a longer word: a one-letter password must not
 * wipe every such letter out of a line, and "demo" as the password still hides "demo" as the login), written as
 * it is or with any of its characters percent-encoded (an address's user part) or as an XML character reference
 * or entity (a fault that echoes the request), its runs of blanks however they were collapsed or encoded, and
 * blanks at its ends trimmed with the line.
 *
 * The text is decoded once into a plain form and the secret searched in it directly, in time linear in the
 * text's length and whatever the secret's: a secret of megabytes costs no more than the line it is in.
 */
class SecretMask
{
public:
    SecretMask(const QString &secret, const QString &replacement);

    /** A blank secret has nothing to mask. */
    bool isEmpty() const { return m_needles.empty(); }

    /** `text` with every occurrence replaced. May raise std::bad_alloc on a huge text. */
    QString applyTo(const QString &text) const;

    /** How a text is read before the secret is searched in it. */
    enum Decoding {
        Literal = 0,
        Percent = 1,
        Xml = 2,
        PercentAndXml = Percent | Xml,
    };

private:
    struct Needle
    {
        Decoding decoding; // of the text it is searched in
        QString text;
        bool blankStart; // the secret begins with blanks, which the line may hold in any form
        bool blankEnd;
    };

    std::vector<Needle> m_needles;
    QString m_replacement;
};
