// ConfigurateurZembrel: builds the tree of a SOAP answer while its bytes arrive, within fixed bounds.
// SPDX-License-Identifier: MIT
#pragma once

#include "soap/internal/AnswerSink.h"
#include "soap/internal/SoapTree.h"

#include <memory>

/**
 * Fed the answer's bytes in pieces of any size; refuses the document as soon as it breaks a rule of XML or
 * SOAP or one of SoapLimits, and then wants no more bytes.
 *
 * The markup goes to expat; the character data of element content in a UTF-8 document is decoded by
 * XmlTextDecoder, several times faster than expat on text dense with references (a quote travels with every
 * '<' as "&lt;"). ParserOnly gives all of it to expat, as the reference that the two must agree with.
 */
class SoapTreeBuilder : public AnswerSink
{
public:
    enum class TextReading {
        OwnDecoder,
        ParserOnly,
    };

    explicit SoapTreeBuilder(TextReading reading = TextReading::OwnDecoder);
    ~SoapTreeBuilder() override;
    SoapTreeBuilder(const SoapTreeBuilder &) = delete;
    SoapTreeBuilder &operator=(const SoapTreeBuilder &) = delete;

    void expectSize(qint64 bytes) override;
    bool write(QByteArrayView bytes) override;
    /**
     * Ends the input as finish() does (expat may still hold the last bytes of a piece: it waits for more input before
     * it parses a token again) and tells whether the root element closed with no rule broken.
     */
    bool endsWhole() override;
    /** The document, once the last byte is in; never raises: a document that cannot be used says why. */
    SoapDocument finish();

    struct State;

private:
    std::unique_ptr<State> d;
};
