// ConfigurateurZembrel: where the transport hands an answer's body over as its bytes arrive.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>

/** Takes the body of an HTTP answer piece by piece, in order, as the bytes arrive. */
class AnswerSink
{
public:
    virtual ~AnswerSink() = default;

    /** The body's announced length, told before its first bytes when the answer gives one. */
    virtual void expectSize(qint64 bytes) { Q_UNUSED(bytes); }
    /** Returns false when the rest of the body is not wanted: the exchange then stops receiving it. */
    virtual bool write(QByteArrayView bytes) = 0;
    /**
     * Told that the body ends here, where no length framed it and the end of the connection did; nothing is written
     * after it. Returns whether the bytes written make a whole body by their own structure (a document whose root
     * element has closed): only that tells a complete answer from one cut short.
     */
    virtual bool endsWhole() { return false; }
};
