// ConfigurateurZembrel: the faces the dialog's layout is measured in.
// SPDX-License-Identifier: MIT
#include "SubstituteFonts.h"

#include <QFile>
#include <QFontDatabase>

using namespace Qt::Literals::StringLiterals;

namespace Platform {

QStringList registerSubstituteFonts()
{
    QStringList registered;
#if defined(Q_OS_LINUX)
    // Debian's fonts-wine: free faces drawn to the metrics of the Windows ones.
    struct Substitute
    {
        QString family;
        QStringList files;
    };
    const Substitute substitutes[] = {
        {u"Tahoma"_s, {u"/usr/share/wine/fonts/tahoma.ttf"_s, u"/usr/share/wine/fonts/tahomabd.ttf"_s}},
        {u"MS Sans Serif"_s, {u"/usr/share/wine/fonts/ms_sans_serif.ttf"_s}},
    };
    const QStringList families = QFontDatabase::families();
    for (const Substitute &substitute : substitutes) {
        if (families.contains(substitute.family, Qt::CaseInsensitive))
            continue;
        for (const QString &file : substitute.files) {
            if (QFile::exists(file) && QFontDatabase::addApplicationFont(file) >= 0)
                registered.append(file);
        }
    }
#endif
    return registered;
}

} // namespace Platform
