// ConfigurateurZembrel: where the transport hands an answer's body over as its bytes arrive.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>

/** Takes the body of an HTTP answer piece by piece, in order, as the bytes arrive. */
class AnswerSink
{
public:
    virtual ~AnswerSink() = default;

    /** Returns false when the rest of the body is not wanted: the exchange then stops receiving it. */
    virtual bool write(QByteArrayView bytes) = 0;
};
