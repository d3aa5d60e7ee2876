// ConfigurateurZembrel: character data of XML content, checked and decoded byte for byte as the parser would.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>

/**
 * Decodes the character data of element content in a UTF-8 document: checks every character against XML 1.0,
 * turns the five predefined entities and numeric character references into characters and line ends into LF,
 * and refuses "]]>". Fed in pieces of any size: a reference, a character or a CR LF may be cut anywhere.
 */
class XmlTextDecoder
{
public:
    enum class Stop {
        EndOfInput, // all of it decoded; more may follow
        Markup, // a '<' starts markup: it is not consumed
        Error,
    };

    /** Decodes from the start of `in`, appending to `into` (when not null); `consumed` says how far it went. */
    Stop decode(QByteArrayView in, qsizetype &consumed, QByteArray *into);
    /** Starts a new run of text, after markup. */
    void restart();
    const char *error() const { return m_error; }
    /** Line ends decoded so far, over all runs. */
    qint64 lines() const { return m_lines; }
    /**
     * Characters (as the parser counts them: a reference is as many as its bytes) since the last line end of the
     * current run, or since its start; after an error, up to where the parser would place it.
     */
    qint64 column() const { return m_column; }
    /** Whether the current run holds a line end, so that column() counts from it rather than from the run's start. */
    bool lineEndInRun() const { return m_lineEndInRun; }

private:
    enum class Reference {
        None,
        Amp, // after '&'
        Name,
        Hash, // after "&#"
        Decimal,
        HexStart, // after "&#x"
        Hex,
    };

    Stop fail(const char *error);
    void lineEnd();
    // Each writes at `out` and moves it on.
    bool finishSequence(char *&out);
    bool emitCodePoint(char32_t code, char *&out);
    bool step(unsigned char byte, char *&out);

    Reference m_reference = Reference::None;
    char m_name[8] = {};
    int m_nameSize = 0;
    char32_t m_value = 0;
    unsigned char m_sequence[4] = {}; // a UTF-8 sequence cut by the end of a piece
    int m_sequenceSize = 0;
    int m_sequenceNeeded = 0;
    bool m_pendingCr = false;
    int m_closingBrackets = 0; // "]" just before, towards a forbidden "]]>"
    qint64 m_lines = 0;
    qint64 m_column = 0;
    qint64 m_itemColumn = 0; // where the open reference or character began
    bool m_lineEndInRun = false;
    const char *m_error = nullptr;
    QByteArray m_discarded; // where the text that nobody keeps is decoded
};
