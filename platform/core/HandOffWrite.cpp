// ConfigurateurZembrel: the rules by which the hand-off file is written: replaced whole or rewritten in place, never
// left half-written.
// SPDX-License-Identifier: MIT
#include "platform/core/HandOffWrite.h"

#include "platform/core/BlockingWait.h"
#include "platform/core/Exception.h"
#include "platform/core/internal/HandOffTarget.h"
#include "platform/core/internal/SystemFile.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace HandOffTexts {
UnicodeString cannotWrite(const UnicodeString &fileName, const UnicodeString &reason)
{
    return u"Impossible d'écrire le fichier « %1 » : %2"_s.arg(fileName, reason);
}

UnicodeString notARegularFile()
{
    return u"ce n'est pas un fichier ordinaire (dossier, tube ou périphérique) : il n'est pas remplacé."_s;
}

UnicodeString danglingLink()
{
    return u"c'est un lien symbolique vers un fichier qui n'existe pas."_s;
}

UnicodeString syncFailed(const UnicodeString &reason)
{
    return u"l'enregistrement sur le disque a échoué : %1"_s.arg(reason);
}

UnicodeString stopped()
{
    return u"l'écriture a été interrompue"_s;
}

UnicodeString damaged(const UnicodeString &reason, const UnicodeString &restoreReason)
{
    return u"%1 ; son ancien contenu n'a pas pu être remis (%2) : le fichier est endommagé et ne doit pas être lu."_s
        .arg(reason, restoreReason);
}

UnicodeString heldByAnotherProgram()
{
    return u"il est ouvert dans un autre programme, qui empêche de l'écrire. Fermez-le dans ce programme, puis cliquez "
           u"de nouveau sur « Récupérer le devis » : le devis y sera écrit."_s;
}
} // namespace HandOffTexts

namespace {

// A quarter of a million characters at a time: the 8-bit copy of a 50 MB quote written atomically never exists
// whole, and the user's input gets through between two slices.
constexpr qsizetype SliceLength = 256 * 1024;
// What the in-place rewrite puts into the file between two questions to the user.
constexpr qsizetype WriteSlice = 1024 * 1024;
// How long a file that another program holds is tried again, and the pauses between two tries: short, since the
// user's input gets through only between them.
constexpr qint64 HeldFileWait = 2000;
constexpr unsigned long FirstPause = 10;
constexpr unsigned long LongestPause = 100;

[[noreturn]] void fail(const UnicodeString &fileName, const QString &reason)
{
    throw Exception(HandOffTexts::cannotWrite(fileName, reason));
}

// Between two steps of the write: the user who left stops it (and the caller undoes what it did).
bool stillWanted()
{
    return Platform::workStillWanted();
}

// Every item and its CR LF in 8 bits, slice by slice; false when `sink` refused one or the user left.
bool convertItems(const QStringList &items, const std::function<bool(const AnsiString &)> &sink)
{
    for (const UnicodeString &item : items) {
        const bool converted = TextForms::toAnsiInSlices(
            item, SliceLength, [&sink](const AnsiString &slice) { return stillWanted() && sink(slice); });
        if (!converted || !sink(AnsiString("\r\n", 2)))
            return false;
    }
    return true;
}

// Virus scanners and indexers open a file that was just written for a moment: a file that another program holds is
// tried again for a short time, counted from the first refusal of one save and shared by all of its steps.
class HeldFileRetries
{
public:
    // Runs `attempt` until it succeeds, fails for another reason, or the time is up; answers whether it succeeded.
    // Raises EAbort when the user leaves meanwhile, before anything has changed.
    bool run(const Platform::SystemFile &file, const std::function<bool()> &attempt)
    {
        if (attempt())
            return true;
        if (!m_since.isValid())
            m_since.start();
        while (file.heldElsewhere() && !m_since.hasExpired(HeldFileWait)) {
            QThread::msleep(m_pause);
            m_pause = qMin(m_pause * 2, LongestPause);
            if (!stillWanted())
                throw EAbort();
            if (attempt())
                return true;
        }
        return false;
    }

private:
    QElapsedTimer m_since;
    unsigned long m_pause = FirstPause;
};

// A new file that takes the place of the one at `path` once it is whole and on the disk: a failure, a kill or the
// user's leaving meanwhile leaves the earlier file (or none) exactly as it was. False when another program still
// holds the file after the retries: the caller may then rewrite it in place, where that program shares writing.
bool writeAtomically(
    const UnicodeString &fileName, const QString &path, const QStringList &items, HeldFileRetries &retries)
{
    Platform::SystemFile file;
    if (!file.createReplacement(path))
        fail(fileName, file.errorString());
    qint64 written = 0;
    bool failed = false;
    const bool converted = convertItems(items, [&](const AnsiString &slice) {
        failed = !file.writeAt(written, slice.constData(), slice.size());
        written += slice.size();
        return !failed;
    });
    if (failed)
        fail(fileName, file.errorString());
    if (!converted)
        throw EAbort();
    // Renaming a file whose data the disk refused would put a hole-ridden file in place of a good one.
    if (!file.sync())
        fail(fileName, HandOffTexts::syncFailed(file.errorString()));
    if (!stillWanted())
        throw EAbort();
    if (retries.run(file, [&file] { return file.commit(); }))
        return true;
    if (file.heldElsewhere())
        return false;
    fail(fileName, file.errorString());
}

// After a failure that changed nothing: why, in the user's words when another program holds the file.
[[noreturn]] void failUnchanged(const UnicodeString &fileName, const Platform::SystemFile &file)
{
    fail(fileName, file.heldElsewhere() ? HandOffTexts::heldByAnotherProgram() : file.errorString());
}

// The file rewritten where it stands, for the cases where no new file may take its place: a folder that takes
// none, a file of several names. Everything is converted and its room taken before the first byte changes; a
// failure or the user's leaving puts the old bytes back. Only a kill in the middle of the rewrite itself cannot be
// undone: the rewrite is kept as short as it can be. Another program that holds the file open may share writing;
// one that does not makes it fail with a reason that says so.
void writeInPlace(
    const UnicodeString &fileName, const QString &path, const QStringList &items, HeldFileRetries &retries)
{
    AnsiString bytes;
    if (!convertItems(items, [&bytes](const AnsiString &slice) {
            bytes += slice;
            return true;
        }))
        throw EAbort();
    Platform::SystemFile file;
    QByteArray old;
    if (!retries.run(file, [&file, &path] { return file.openExisting(path); }) || !file.readAll(old)
        || !file.reserve(bytes.size()))
        failUnchanged(fileName, file);
    if (!stillWanted()) {
        file.resize(old.size()); // gives back the room taken beyond the end
        throw EAbort();
    }

    // Empty while the rewrite goes well; else what stopped it.
    QString reason;
    bool left = false;
    for (qint64 at = 0; reason.isEmpty() && at < bytes.size(); at += WriteSlice) {
        if (!file.writeAt(at, bytes.constData() + at, qMin(WriteSlice, bytes.size() - at))) {
            reason = file.errorString();
        } else if (at + WriteSlice < bytes.size() && !stillWanted()) {
            left = true;
            reason = HandOffTexts::stopped();
        }
    }
    if (reason.isEmpty() && !file.resize(bytes.size()))
        reason = file.errorString();
    if (reason.isEmpty() && !file.sync())
        reason = HandOffTexts::syncFailed(file.errorString());
    if (reason.isEmpty())
        return;

    QString restoreReason;
    if (!file.writeAt(0, old.constData(), old.size()) || !file.resize(old.size()))
        restoreReason = file.errorString();
    else if (!file.sync())
        restoreReason = HandOffTexts::syncFailed(file.errorString());
    if (!restoreReason.isEmpty())
        fail(fileName, HandOffTexts::damaged(reason, restoreReason));
    if (left)
        throw EAbort();
    fail(fileName, reason);
}

} // namespace

void Platform::writeHandOffFile(const UnicodeString &fileName, const QStringList &lines)
{
    HeldFileRetries retries;
    switch (Platform::fileTarget(fileName)) {
    case Platform::FileTarget::NotRegularFile:
        // Replacing a pipe or a device by a regular file would break what it is for.
        fail(fileName, HandOffTexts::notARegularFile());
    case Platform::FileTarget::DanglingLink:
        fail(fileName, HandOffTexts::danglingLink());
    case Platform::FileTarget::LinkToRegularFile: {
        // The file the link names is replaced beside itself: the link stays a link. A file of several names, or
        // in a folder that takes no new file, is rewritten in place.
        const QString target = QFileInfo(fileName).canonicalFilePath();
        if (!target.isEmpty() && Platform::linkCount(target) == 1 && Platform::folderTakesNewFiles(target)
            && writeAtomically(fileName, target, lines, retries))
            return;
        writeInPlace(fileName, fileName, lines, retries);
        return;
    }
    case Platform::FileTarget::RegularFile:
        // A new file would take the place of one of its names only, and the others would keep the old quote.
        if (Platform::linkCount(fileName) == 1 && Platform::folderTakesNewFiles(fileName)
            && writeAtomically(fileName, fileName, lines, retries))
            return;
        writeInPlace(fileName, fileName, lines, retries);
        return;
    case Platform::FileTarget::Absent:
        if (!writeAtomically(fileName, fileName, lines, retries))
            writeInPlace(fileName, fileName, lines, retries);
        return;
    }
}
