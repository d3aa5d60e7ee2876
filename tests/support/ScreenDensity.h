// ConfigurateurZembrel tests: rows of one test function checked at several screen densities.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/**
 * Qt fixes a process's scale when the application object is made, so a row of another density than the running
 * one is checked in a child process of the same test program, scaled through QT_SCALE_FACTOR as the display
 * setting would scale it (120 pixels per inch is Windows' 125 %, 144 its 150 %; the Windows end-to-end run checks
 * that both draw the same dialog). The child runs the whole test function once per density; each row of that
 * density takes its outcome from there (pass, failure, expected failure or skip), with the child's message.
 *
 *     QFETCH(int, dpi);
 *     if (!ScreenDensity::checkHere(dpi))
 *         return;
 */
namespace ScreenDensity {

/** The density the process draws at, as Windows counts it: 96 pixels per inch times the device pixel ratio. */
int current();

/**
 * True when the current row, meant for `dpi`, is to be checked in this process. Otherwise the row has been judged
 * elsewhere, its outcome is already recorded, and the test function must return.
 */
bool checkHere(int dpi);

/** The tag of a row for `dpi`: "120 dpi/" followed by `rest`, or "120 dpi" alone. */
QString tag(int dpi, const QString &rest);

} // namespace ScreenDensity
