// ConfigurateurZembrel: pictures drawn at the density of the screen they are shown on.
// SPDX-License-Identifier: MIT
#include "platform/ui/internal/Pictures.h"

#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QtMath>

using namespace Qt::Literals::StringLiterals;

namespace {

// "name@Nx.ext" beside "name.ext", for the largest N from the ratio rounded up down to 2 that exists; empty
// when there is none. Qt's own search (QIcon) looks for the same names in the same order.
QString largerCopy(const QString &file, qreal ratio, int *scale)
{
    const qsizetype dot = file.lastIndexOf(u'.');
    const qsizetype at = dot > file.lastIndexOf(u'/') ? dot : file.size();
    for (int n = qMin(qCeil(ratio), 9); n >= 2; --n) {
        QString candidate = file;
        candidate.insert(at, u"@%1x"_s.arg(n));
        if (QFileInfo::exists(candidate)) {
            *scale = n;
            return candidate;
        }
    }
    return {};
}

// Keeps a label's picture at the ratio the label is painted at. It looks at every paint, the one moment that
// always knows the ratio: Qt 6.4 tells a widget of a move to another screen, but not of a change of scale on
// the same screen.
class PictureKeeper : public QObject
{
public:
    PictureKeeper(QLabel *label, const QString &file)
        : QObject(label)
        , m_file(file)
    {
        label->installEventFilter(this);
        refresh(label);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *label = static_cast<QLabel *>(watched);
            if (!qFuzzyCompare(label->devicePixelRatio(), m_ratio))
                refresh(label);
        }
        return false;
    }

private:
    void refresh(QLabel *label)
    {
        m_ratio = label->devicePixelRatio();
        label->setPixmap(Platform::pictureForRatio(m_file, m_ratio));
    }

    QString m_file;
    qreal m_ratio = 0;
};

} // namespace

namespace Platform {

QPixmap pictureForRatio(const QString &file, qreal ratio)
{
    int scale = 1;
    const QString larger = ratio > 1 ? largerCopy(file, ratio, &scale) : QString();
    if (larger.isEmpty())
        return QPixmap(file);
    // The reader gives an "@Nx" file the ratio N.
    QImage image = QImageReader(larger).read();
    if (image.isNull())
        return QPixmap(file);
    if (!qFuzzyCompare(ratio, qreal(scale))) {
        QSize logical = QImageReader(file).size();
        if (!logical.isValid())
            logical = image.size() / scale;
        image = image.scaled(QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(ratio);
    }
    return QPixmap::fromImage(std::move(image));
}

void showPicture(QLabel *label, const QString &file)
{
    new PictureKeeper(label, file);
}

} // namespace Platform
