// ConfigurateurZembrel: Qt's own texts in French, for the connector and for zembrel-diag alike.
// SPDX-License-Identifier: MIT
#include "platform/core/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

namespace Platform {

QStringList qtTranslationFolders()
{
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QCoreApplication::applicationDirPath() + u"/translations"_s};
}

bool installQtTranslation(const QStringList &folders)
{
    auto *application = QCoreApplication::instance();
    if (!application)
        return false;
    auto *translator = new QTranslator(application);
    for (const QString &folder : folders) {
        if (translator->load(u"qtbase_fr"_s, folder))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}

} // namespace Platform
