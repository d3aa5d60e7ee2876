// ConfigurateurZembrel: pictures drawn at the density of the screen they are shown on.
// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>
#include <QString>

class QLabel;

namespace Platform {

// The picture of `file` for a device of `ratio` device pixels per logical pixel (1.25 at 120 pixels per inch,
// 1.5 at 144, 2 at 192), of the logical size of `file` itself. A copy drawn at N times that size may stand beside
// it as "name@Nx.ext" (Qt's naming, which its image reader knows): above a ratio of 1 the largest N up to the
// ratio rounded up is taken, and reduced smoothly to the ratio where it is not N, so that the picture keeps its
// size and its sharpness instead of being enlarged from the 1x pixels. At a ratio of 1, or without such a copy,
// the picture is `file` as it is.
QPixmap pictureForRatio(const QString &file, qreal ratio);

// Shows `file` in `label` as pictureForRatio draws it for the label's screen, and draws it again when the label
// comes to be painted at another ratio (moved to another screen, or the system's scale changed meanwhile).
void showPicture(QLabel *label, const QString &file);

} // namespace Platform
