// ConfigurateurZembrel: a list of text lines saved to a file in the system's 8-bit code page.
// SPDX-License-Identifier: MIT
#include "StringList.h"

#include "Exception.h"
#include "FileTarget.h"

#include <QFile>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace StringListTexts {
UnicodeString cannotWrite(const UnicodeString &fileName, const UnicodeString &reason)
{
    return u"Impossible d'écrire le fichier « %1 » : %2"_s.arg(fileName, reason);
}

UnicodeString notARegularFile()
{
    return u"ce n'est pas un fichier ordinaire (dossier, tube ou périphérique) : il n'est pas remplacé."_s;
}

UnicodeString danglingLink()
{
    return u"c'est un lien symbolique vers un fichier qui n'existe pas."_s;
}

UnicodeString syncFailed(const UnicodeString &reason)
{
    return u"l'enregistrement sur le disque a échoué : %1"_s.arg(reason);
}

UnicodeString damaged(const UnicodeString &reason, const UnicodeString &restoreReason)
{
    return u"%1 ; son ancien contenu n'a pas pu être remis (%2) : le fichier est endommagé et ne doit pas être lu."_s
        .arg(reason, restoreReason);
}
} // namespace StringListTexts

namespace {

// A quarter of a million characters at a time: the 8-bit copy of a 50 MB quote never exists whole.
constexpr qsizetype SliceLength = 256 * 1024;

// Every item and its CR LF; false at the first write that fails.
bool writeItems(QFileDevice &file, const QStringList &items)
{
    for (const UnicodeString &item : items) {
        const bool written = TextForms::toAnsiInSlices(
            item, SliceLength, [&file](const AnsiString &slice) { return file.write(slice) == slice.size(); });
        if (!written || file.write("\r\n", 2) != 2)
            return false;
    }
    return true;
}

[[noreturn]] void fail(const UnicodeString &fileName, const QString &reason)
{
    throw Exception(StringListTexts::cannotWrite(fileName, reason));
}

// The file truncated and rewritten where it stands: through a link into the file it names (the system's rules on
// links apply, as to any program that opens the path), or in a folder where no new file can be made. A failure
// part-way leaves it incomplete.
void writeInPlace(const UnicodeString &fileName, const QStringList &items)
{
    QFile file(fileName);
    // ExistingOnly: a link that lost its target meanwhile must not make a file elsewhere.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly))
        fail(fileName, file.errorString());
    if (!writeItems(file, items) || !file.flush())
        fail(fileName, file.errorString());
    file.close();
    if (file.error() != QFileDevice::NoError)
        fail(fileName, file.errorString());
}

// A new file put in place of the old one at the end: a write that fails leaves the earlier file as it was.
void writeAtomically(const UnicodeString &fileName, const QStringList &items)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        fail(fileName, file.errorString());
    if (!writeItems(file, items)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(fileName, reason);
    }
    // commit() misses a failure of its own final flush (a full disk) and would put a truncated file in place.
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(fileName, reason);
    }
    if (!file.commit())
        fail(fileName, file.errorString());
}

} // namespace

void TStringList::SaveToFile(const UnicodeString &fileName) const
{
    switch (Platform::fileTarget(fileName)) {
    case Platform::FileTarget::NotRegularFile:
        // Replacing a pipe or a device by a regular file would break what it is for.
        fail(fileName, StringListTexts::notARegularFile());
    case Platform::FileTarget::DanglingLink:
        fail(fileName, StringListTexts::danglingLink());
    case Platform::FileTarget::LinkToRegularFile:
        writeInPlace(fileName, m_items);
        return;
    case Platform::FileTarget::RegularFile:
        if (!Platform::folderTakesNewFiles(fileName)) {
            writeInPlace(fileName, m_items);
            return;
        }
        writeAtomically(fileName, m_items);
        return;
    case Platform::FileTarget::Absent:
        writeAtomically(fileName, m_items);
        return;
    }
}
