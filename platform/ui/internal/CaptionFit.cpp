// ConfigurateurZembrel: captions that fit their fixed-size controls with the metrics of the running system.
// SPDX-License-Identifier: MIT
#include "platform/ui/internal/CaptionFit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

constexpr int NarrowestStretch = 80;
constexpr int StretchStep = 5;
constexpr int SmallestPixelSize = 8;

QString captionOf(const QWidget *control)
{
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->textFormat() == Qt::RichText ? QString() : label->text();
    if (const auto *button = qobject_cast<const QPushButton *>(control))
        return button->text();
    return {};
}

bool fits(const QFont &font, const QString &caption, const QRect &room)
{
    const QSize needed = Platform::captionSize(font, caption);
    return needed.width() <= room.width() && needed.height() <= room.height();
}

} // namespace

namespace Platform {

QRect captionRoom(const QWidget *control)
{
    if (const auto *button = qobject_cast<const QPushButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    return control->contentsRect();
}

QSize captionSize(const QFont &font, QString caption)
{
    while (caption.endsWith(u' '))
        caption.chop(1);
    return QFontMetrics(font).boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, caption).size();
}

void fitCaptions(QWidget *form)
{
    const QList<QWidget *> controls = form->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        const QString caption = captionOf(control);
        if (caption.trimmed().isEmpty())
            continue;
        const QRect room = captionRoom(control);
        QFont font = control->font();
        if (fits(font, caption, room))
            continue;
        while (!fits(font, caption, room)) {
            if (font.stretch() == QFont::AnyStretch || font.stretch() > NarrowestStretch)
                font.setStretch(qMax(NarrowestStretch,
                    (font.stretch() == QFont::AnyStretch ? int(QFont::Unstretched) : font.stretch()) - StretchStep));
            else if (font.pixelSize() > SmallestPixelSize)
                font.setPixelSize(font.pixelSize() - 1);
            else
                break;
        }
        control->setFont(font);
    }
}

} // namespace Platform
