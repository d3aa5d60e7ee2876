// ConfigurateurZembrel: captions that fit their fixed-size controls with the metrics of the running system.
// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <QString>

class QFont;
class QWidget;

namespace Platform {

// The room that a label's or a push button's caption has inside the control, in its current style.
QRect captionRoom(const QWidget *control);
// The size that `caption` takes in `font`; a trailing blank ("ou ") leaves no mark and is not counted.
QSize captionSize(const QFont &font, QString caption);

// A layout drawn in pixels for one system's font metrics cuts its captions where the same face comes out wider
// (Tahoma 11 px under Wine measures some 10 % more than on Linux or Windows). Every label and push button of
// `form` whose caption does not fit gets its font narrowed (a horizontal stretch down to 80 %), then made
// smaller, one pixel at a time, until it does; a caption that fits keeps its font.
void fitCaptions(QWidget *form);

} // namespace Platform
