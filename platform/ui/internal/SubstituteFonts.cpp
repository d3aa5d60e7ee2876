// ConfigurateurZembrel: the faces the dialog's layout is measured in.
// SPDX-License-Identifier: MIT
#include "platform/ui/internal/SubstituteFonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QSettings>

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
        // Its bold face is left out: FreeType draws it at 11 pixels with strokes as thin as the regular face's,
        // only wider. Without it Qt thickens the regular face itself, which gives the weight Windows shows.
        {u"Tahoma"_s, {u"/usr/share/wine/fonts/tahoma.ttf"_s}},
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
    // fonts-wine's "MS Sans Serif" is a bitmap face in 13, 16 and 20 pixels with no bold weight: it can draw
    // neither the label's 11 pixels nor its bold. Tahoma stands in for it, as on a system that lacks the face.
    if (!families.contains(u"MS Sans Serif"_s, Qt::CaseInsensitive))
        QFont::insertSubstitution(u"MS Sans Serif"_s, u"Tahoma"_s);
#elif defined(Q_OS_WIN)
    // "MS Sans Serif" is a bitmap face that Qt's font database does not list. Windows itself draws the name with
    // its font substitutes' "Microsoft Sans Serif"; where that face is missing too (Wine), with the dialog face
    // of the system ("MS Shell Dlg"), Tahoma on every version.
    const QString oldFace = u"MS Sans Serif"_s;
    const QStringList families = QFontDatabase::families();
    if (!families.contains(oldFace, Qt::CaseInsensitive)) {
        const QSettings substitutes(
            u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes"_s,
            QSettings::NativeFormat);
        // A value may name a character set after a comma ("Arial,186").
        auto substitute = [&substitutes](const QString &name) {
            return substitutes.value(name).toString().section(u',', 0, 0).trimmed();
        };
        const QStringList candidates {
            substitute(oldFace), u"Microsoft Sans Serif"_s, substitute(u"MS Shell Dlg"_s), u"Tahoma"_s};
        for (const QString &candidate : candidates) {
            if (!candidate.isEmpty() && families.contains(candidate, Qt::CaseInsensitive)) {
                QFont::insertSubstitution(oldFace, candidate);
                break;
            }
        }
    }
#endif
    return registered;
}

} // namespace Platform
