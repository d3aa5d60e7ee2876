// ConfigurateurZembrel: Qt's own texts in French, for the connector and for zembrel-diag alike.
// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

namespace Platform {

// Where Qt's French texts (qtbase_fr.qm) are looked for, in this order: Qt's own translations folder (a Linux
// system's qt6-translations-l10n), then "translations" beside the program, where the Windows zip carries them.
QStringList qtTranslationFolders();

// Installs Qt's French texts from the first of `folders` that holds them, so that what Qt itself says (the buttons
// of a message box, the reason of a network failure: « Le handshake SSL a échoué », « Connexion refusée ») reads
// in the program's language. Needs the application object, which keeps the translation until it ends. True when
// the texts were found and installed.
bool installQtTranslation(const QStringList &folders = qtTranslationFolders());

} // namespace Platform
