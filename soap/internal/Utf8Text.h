// ConfigurateurZembrel: the one conversion of a long UTF-8 text into UTF-16.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace Utf8Text {

/** The text of `utf8` as UTF-16. A U+FEFF at its start is a character of the text, not a byte order mark. */
QString toString(QByteArrayView utf8);

/**
 * The text of `utf8` as UTF-16; `utf8` is left empty. A long text is converted from its end towards its start
 * and its bytes are given back as they are converted, so that the two forms of a large quote are never held
 * whole at the same time. Gives what toString() gives.
 */
QString take(QByteArray &utf8);

} // namespace Utf8Text
