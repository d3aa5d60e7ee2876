// ConfigurateurZembrel: builds the tree of a SOAP answer while its bytes arrive, within fixed bounds.
// SPDX-License-Identifier: MIT
#pragma once

#include "AnswerSink.h"
#include "SoapTree.h"

#include <memory>

/**
 * Fed the answer's bytes in pieces of any size; refuses the document as soon as it breaks a rule of XML or
 * SOAP or one of SoapLimits, and then wants no more bytes.
 */
class SoapTreeBuilder : public AnswerSink
{
public:
    SoapTreeBuilder();
    ~SoapTreeBuilder() override;
    SoapTreeBuilder(const SoapTreeBuilder &) = delete;
    SoapTreeBuilder &operator=(const SoapTreeBuilder &) = delete;

    bool write(QByteArrayView bytes) override;
    /** The document, once the last byte is in; never raises: a document that cannot be used says why. */
    SoapDocument finish();

    struct State;

private:
    std::unique_ptr<State> d;
};
