// ConfigurateurZembrel tests: the bytes of the hand-off file in the system's 8-bit code page: Windows-1252 on a
// French Windows (the suite runs under Wine with fr-FR), UTF-8 on Linux; CR LF after every line.
// SPDX-License-Identifier: MIT
#include "platform/core/BlockingWait.h"
#include "platform/core/Exception.h"
#include "platform/core/StringList.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <utility>

#if defined(Q_OS_WIN)
#include <qt_windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray savedBytes(const QStringList &lines)
{
    QTemporaryDir folder;
    TStringList list;
    for (const QString &line : lines)
        list.Add(line);
    const QString path = folder.filePath(u"retour.xml"_s);
    list.SaveToFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

#if defined(Q_OS_WIN)
// The system's own conversion into its ANSI code page, replacement and best-fit characters included.
QByteArray systemAnsi(const QString &text)
{
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
    QByteArray bytes(size, Qt::Uninitialized);
    WideCharToMultiByte(CP_ACP, 0, wide, int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}
#endif

// What stands at the hand-off path before the write.
enum class Standing {
    Absent,
    File,
    HardLinkedFile, // a second name in another folder
};

const QByteArray Previous = "ancien contenu\r\n";

QByteArray inCodePage(const QString &text)
{
#if defined(Q_OS_WIN)
    return systemAnsi(text);
#else
    return text.toUtf8();
#endif
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<absent>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The same file under two names, as the system sees it.
QByteArray identityOf(const QString &path)
{
#if defined(Q_OS_WIN)
    const HANDLE handle
        = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
    if (!known)
        return {};
    return QByteArray::number(quint64(information.dwVolumeSerialNumber)) + ':'
        + QByteArray::number(quint64(information.nFileIndexHigh) << 32 | information.nFileIndexLow);
#else
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
#endif
}

bool hardLink(const QString &existing, const QString &newName)
{
#if defined(Q_OS_WIN)
    return CreateHardLinkW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(newName).utf16()),
        reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(existing).utf16()), nullptr);
#else
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(newName).constData()) == 0;
#endif
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The quote written to `path`; the message of what it raised, empty when it went through.
QString save(const QString &path, const QString &quote, bool *stopped = nullptr)
{
    if (stopped)
        *stopped = false;
    try {
        TStringList list;
        list.Add(quote);
        list.SaveToFile(path);
    } catch (const EAbort &) {
        if (stopped)
            *stopped = true;
        return QStringLiteral("<stopped>");
    } catch (const Exception &e) {
        return e.Message();
    }
    return {};
}

// The share modes another program may open the file with, with Windows' values.
enum Share : quint32 {
    ShareNone = 0,
    ShareRead = 1,
    ShareWrite = 2,
    ShareDelete = 4,
};

// How a save to a file that another program holds open ends.
enum class WhenHeld {
    Refused, // with the reason that says so, the old bytes kept
    WrittenInPlace, // the same file, the new quote
    Written, // the new quote, in place or by a new file
    RefusedReadOnly, // at once, with the system's reason
};

#if defined(Q_OS_WIN)
static_assert(ShareRead == FILE_SHARE_READ && ShareWrite == FILE_SHARE_WRITE && ShareDelete == FILE_SHARE_DELETE);

// Another program's handle on the file, as an editor or a viewer keeps it: reading, in the given share mode.
class HeldFile
{
public:
    HeldFile(const QString &path, quint32 share)
        : m_handle(CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ,
            share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~HeldFile() { close(); }
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    void close()
    {
        if (isOpen())
            CloseHandle(std::exchange(m_handle, INVALID_HANDLE_VALUE));
    }

private:
    HANDLE m_handle;
};

// A virus scanner's look at a new file: it lets go of it from its own thread a moment later.
class BriefHold : public QThread
{
public:
    BriefHold(HeldFile &file, int milliseconds)
        : m_file(file)
        , m_milliseconds(milliseconds)
    {
    }
    bool letGo() const { return m_letGo; }

protected:
    void run() override
    {
        QTimer::singleShot(m_milliseconds, [this] {
            m_file.close();
            m_letGo = true;
            quit();
        });
        exec();
    }

private:
    HeldFile &m_file;
    int m_milliseconds;
    std::atomic<bool> m_letGo {false};
};

bool setReadOnly(const QString &path, bool readOnly)
{
    const auto *name = reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16());
    const DWORD attributes = GetFileAttributesW(name);
    return attributes != INVALID_FILE_ATTRIBUTES
        && SetFileAttributesW(
            name, readOnly ? attributes | FILE_ATTRIBUTE_READONLY : attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
}

// How many times a save that nothing holds up asks whether the user still waits; -1 when it fails.
int stepsOfASave(const QString &path, const QString &quote)
{
    int steps = 0;
    Platform::WorkCheck previous = Platform::setWorkCheck([&steps] { return ++steps > 0; });
    const QString error = save(path, quote);
    Platform::setWorkCheck(std::move(previous));
    return error.isEmpty() ? steps : -1;
}
#endif

} // namespace

Q_DECLARE_METATYPE(Standing)
Q_DECLARE_METATYPE(WhenHeld)

class TestHandOffBytes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void charactersOfTheCodePage_data();
    void charactersOfTheCodePage();
    void charactersOutsideTheCodePage_data();
    void charactersOutsideTheCodePage();
    void waysOfWriting_data();
    void waysOfWriting();
    void stoppedWrite_data();
    void stoppedWrite();
    void fileHeldByAnotherProgram_data();
    void fileHeldByAnotherProgram();
    void fileLetGoDuringTheRetries();
    void userLeavesWhileTheFileIsHeld();

private:
    // Lays out `standing` in `folder` (the hand-off path retour.xml, a second name in sous/); false on failure.
    static bool prepare(Standing standing, const QString &folder);
};

void TestHandOffBytes::initTestCase()
{
#if defined(Q_OS_WIN)
    if (GetACP() != 1252)
        QSKIP("the rows are written for code page 1252 (a French, or Western European, Windows)");
#else
    if (QString::fromLocal8Bit("\xc3\xa9") != u"é"_s)
        QSKIP("the rows are written for a UTF-8 locale");
#endif
}

void TestHandOffBytes::charactersOfTheCodePage_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("windows1252");
    QTest::newRow("declaration kept as it stands") << QStringList {u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s}
                                                   << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"_ba;
    QTest::newRow("accents") << QStringList {u"Délai indicatif : à réception"_s}
                             << "D\xe9lai indicatif : \xe0 r\xe9"
                                "ception\r\n"_ba;
    QTest::newRow("euro, oe, guillemets") << QStringList {u"« Cœur » 12 €"_s} << "\xab C\x9cur \xbb 12 \x80\r\n"_ba;
    QTest::newRow("every line ends with CR LF")
        << QStringList {u"<devis>"_s, u""_s, u"</devis>"_s} << "<devis>\r\n\r\n</devis>\r\n"_ba;
}

void TestHandOffBytes::charactersOfTheCodePage()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, windows1252);
#if defined(Q_OS_WIN)
    QCOMPARE(savedBytes(lines), windows1252);
#else
    QCOMPARE(savedBytes(lines), (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8());
    Q_UNUSED(windows1252);
#endif
}

void TestHandOffBytes::charactersOutsideTheCodePage_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Polish letters") << u"Łódź"_s;
    QTest::newRow("arrow") << u"A → B"_s;
    QTest::newRow("Greek") << u"Ωmega"_s;
    QTest::newRow("outside the BMP") << u"porte \U0001F6AA"_s;
}

void TestHandOffBytes::charactersOutsideTheCodePage()
{
    QFETCH(QString, text);
    const QByteArray saved = savedBytes({text});
#if defined(Q_OS_WIN)
    // Converted as the system converts it: a best-fit letter or "?", one byte for each UTF-16 unit, never UTF-8.
    QCOMPARE(saved, systemAnsi(text) + "\r\n");
    QVERIFY(!saved.contains("\xc5") && !saved.contains("\xe2\x86"));
    qInfo("%s -> %s", qPrintable(text), saved.chopped(2).toHex(' ').constData());
#else
    QCOMPARE(saved, text.toUtf8() + "\r\n");
#endif
}

bool TestHandOffBytes::prepare(Standing standing, const QString &folder)
{
    const QString path = folder + u"/retour.xml"_s;
    switch (standing) {
    case Standing::Absent:
        return true;
    case Standing::File:
        return writeFile(path, Previous);
    case Standing::HardLinkedFile:
        return writeFile(path, Previous) && QDir(folder).mkdir(u"sous"_s)
            && hardLink(path, folder + u"/sous/autre-nom.xml"_s);
    }
    return false;
}

void TestHandOffBytes::waysOfWriting_data()
{
    QTest::addColumn<Standing>("standing");
    QTest::newRow("new file, synced then moved into place") << Standing::Absent;
    QTest::newRow("file replaced, the new one synced then moved into place") << Standing::File;
    // A new file would take the place of one name only: rewritten where it stands, both names keep one file.
    QTest::newRow("hard-linked file rewritten in place") << Standing::HardLinkedFile;
}

void TestHandOffBytes::waysOfWriting()
{
    QFETCH(Standing, standing);
    QTemporaryDir folder;
    QVERIFY(prepare(standing, folder.path()));
    const QString path = folder.filePath(u"retour.xml"_s);
    const QString secondName = folder.filePath(u"sous/autre-nom.xml"_s);
    QStringList entriesAfter = entriesOf(folder.path());
    if (!entriesAfter.contains(u"retour.xml"_s))
        entriesAfter.append(u"retour.xml"_s);
    entriesAfter.sort();

    const QString quote = u"<devis>Porte cr\u00e8me</devis>"_s;
    const QString error = save(path, quote);

    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QByteArray expected = inCodePage(quote) + "\r\n";
    QCOMPARE(contentOf(path), expected);
    // Nothing left beside it.
    QCOMPARE(entriesOf(folder.path()), entriesAfter);
    if (standing == Standing::HardLinkedFile) {
        QCOMPARE(contentOf(secondName), expected);
        QVERIFY(!identityOf(path).isEmpty());
        QCOMPARE(identityOf(secondName), identityOf(path));
    }
}

void TestHandOffBytes::stoppedWrite_data()
{
    QTest::addColumn<Standing>("standing");
    QTest::addColumn<int>("eighths"); // when the check answers no: this many eighths of the steps done
    const std::pair<const char *, Standing> standings[] = {
        {"new file", Standing::Absent},
        {"replaced file", Standing::File},
        {"hard-linked file", Standing::HardLinkedFile},
    };
    for (const auto &[tag, standing] : standings) {
        QTest::addRow("%s, first step", tag) << standing << 0;
        QTest::addRow("%s, middle", tag) << standing << 4;
        QTest::addRow("%s, last step", tag) << standing << 8;
    }
}

// The user left: the write stops at the next step, and the file is as it was.
void TestHandOffBytes::stoppedWrite()
{
    QFETCH(Standing, standing);
    QFETCH(int, eighths);
    QTemporaryDir folder;
    QVERIFY(prepare(standing, folder.path()));
    const QString path = folder.filePath(u"retour.xml"_s);
    const QString secondName = folder.filePath(u"sous/autre-nom.xml"_s);
    const QString quote = u"<option>Hublot cr\u00e8me</option>\n"_s.repeated(100 * 1000);

    // Once to the end, counting the steps; then the earlier state back.
    int steps = 0;
    Platform::WorkCheck previous = Platform::setWorkCheck([&steps] { return ++steps > 0; });
    QString error = save(path, quote);
    Platform::setWorkCheck(std::move(previous));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(steps >= 8, qPrintable(QString::number(steps)));
    if (standing == Standing::Absent)
        QVERIFY(QFile::remove(path));
    else
        QVERIFY(writeFile(path, Previous));
    const QStringList entriesBefore = entriesOf(folder.path());
    const QByteArray before = standing == Standing::Absent ? QByteArrayLiteral("<absent>") : Previous;

    const int stopAt = std::max(1, steps * eighths / 8);
    int asked = 0;
    previous = Platform::setWorkCheck([&] { return ++asked < stopAt; });
    bool stopped = false;
    error = save(path, quote, &stopped);
    Platform::setWorkCheck(std::move(previous));

    QVERIFY2(stopped, qPrintable(error));
    QCOMPARE(asked, stopAt);
    QCOMPARE(contentOf(path), before);
    QCOMPARE(entriesOf(folder.path()), entriesBefore);
    if (standing == Standing::HardLinkedFile) {
        QCOMPARE(contentOf(secondName), Previous);
        QCOMPARE(identityOf(secondName), identityOf(path));
    }
}

void TestHandOffBytes::fileHeldByAnotherProgram_data()
{
    QTest::addColumn<Standing>("standing");
    QTest::addColumn<quint32>("share");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<WhenHeld>("outcome");
    QTest::newRow("shares nothing: refused, the old bytes kept")
        << Standing::File << quint32(ShareNone) << false << WhenHeld::Refused;
    QTest::newRow("shares reading: refused, the old bytes kept")
        << Standing::File << quint32(ShareRead) << false << WhenHeld::Refused;
    QTest::newRow("shares writing: rewritten in place")
        << Standing::File << quint32(ShareRead | ShareWrite) << false << WhenHeld::WrittenInPlace;
    QTest::newRow("shares writing and deleting: written")
        << Standing::File << quint32(ShareRead | ShareWrite | ShareDelete) << false << WhenHeld::Written;
    // Rewritten in place anyway: the share mode alone decides.
    QTest::newRow("hard-linked, shares reading: refused")
        << Standing::HardLinkedFile << quint32(ShareRead) << false << WhenHeld::Refused;
    QTest::newRow("hard-linked, shares writing: rewritten in place")
        << Standing::HardLinkedFile << quint32(ShareRead | ShareWrite) << false << WhenHeld::WrittenInPlace;
    // Not a file in use: refused as any read-only file is, at once.
    QTest::newRow("read-only, shares everything: refused at once")
        << Standing::File << quint32(ShareRead | ShareWrite | ShareDelete) << true << WhenHeld::RefusedReadOnly;
}

// Another program keeps the hand-off file open while the quote is written (the host's viewer, an editor).
void TestHandOffBytes::fileHeldByAnotherProgram()
{
#if !defined(Q_OS_WIN)
    QSKIP("POSIX has no share modes: a file that another program holds open is replaced or rewritten all the same");
#else
    QFETCH(Standing, standing);
    QFETCH(quint32, share);
    QFETCH(bool, readOnly);
    QFETCH(WhenHeld, outcome);
    QTemporaryDir folder;
    QVERIFY(prepare(standing, folder.path()));
    const QString path = folder.filePath(u"retour.xml"_s);
    if (readOnly)
        QVERIFY(setReadOnly(path, true));
    const QByteArray identity = identityOf(path);
    const QStringList entriesBefore = entriesOf(folder.path());
    const QString quote = u"<devis>Porte cr\u00e8me</devis>"_s;

    HeldFile held(path, share);
    QVERIFY(held.isOpen());
    QElapsedTimer clock;
    clock.start();
    bool stopped = false;
    const QString error = save(path, quote, &stopped);
    const qint64 elapsed = clock.elapsed();
    held.close();
    if (readOnly)
        QVERIFY(setReadOnly(path, false));
    qInfo("%lld ms", elapsed);

    QVERIFY(!stopped);
    // No temporary file is left beside it, whatever the outcome.
    QCOMPARE(entriesOf(folder.path()), entriesBefore);
    const QByteArray expected = inCodePage(quote) + "\r\n";
    switch (outcome) {
    case WhenHeld::Refused:
        QCOMPARE(error, HandOffTexts::cannotWrite(path, HandOffTexts::heldByAnotherProgram()));
        QCOMPARE(contentOf(path), Previous);
        // Tried again for a while first: the other program may let go at once.
        QVERIFY2(elapsed >= 1500, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < 8000, qPrintable(QString::number(elapsed)));
        break;
    case WhenHeld::WrittenInPlace:
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(contentOf(path), expected);
        QCOMPARE(identityOf(path), identity);
        break;
    case WhenHeld::Written:
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(contentOf(path), expected);
        qInfo("%s", identityOf(path) == identity ? "rewritten in place" : "replaced by a new file");
        break;
    case WhenHeld::RefusedReadOnly:
        QCOMPARE(error, HandOffTexts::cannotWrite(path, qt_error_string(ERROR_ACCESS_DENIED)));
        QCOMPARE(contentOf(path), Previous);
        QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
        break;
    }
    if (standing == Standing::HardLinkedFile)
        QCOMPARE(contentOf(folder.filePath(u"sous/autre-nom.xml"_s)), contentOf(path));
#endif
}

// A scanner holds the new file for a moment: the save waits for it, then replaces the file as usual.
void TestHandOffBytes::fileLetGoDuringTheRetries()
{
#if !defined(Q_OS_WIN)
    QSKIP("POSIX has no share modes: a file that another program holds open is replaced all the same");
#else
    QTemporaryDir folder;
    QVERIFY(prepare(Standing::File, folder.path()));
    const QString path = folder.filePath(u"retour.xml"_s);
    const QString quote = u"<devis>Porte cr\u00e8me</devis>"_s;
    // The questions to the user of a save that nothing holds up.
    const int steps = stepsOfASave(path, quote);
    QVERIFY(steps >= 0);
    QVERIFY(writeFile(path, Previous));
    const QByteArray identity = identityOf(path);
    const QStringList entriesBefore = entriesOf(folder.path());

    HeldFile held(path, ShareNone);
    QVERIFY(held.isOpen());
    BriefHold scanner(held, 300);
    int asked = 0;
    Platform::WorkCheck previous = Platform::setWorkCheck([&asked] { return ++asked > 0; });
    QElapsedTimer clock;
    clock.start();
    scanner.start();
    const QString error = save(path, quote);
    const qint64 elapsed = clock.elapsed();
    Platform::setWorkCheck(std::move(previous));
    const bool letGo = scanner.letGo();
    QVERIFY(scanner.wait(QDeadlineTimer(10000)));
    qInfo("%lld ms, %d questions beyond a plain save's %d", elapsed, asked - steps, steps);

    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(letGo);
    // Asked meanwhile whether the user still waits.
    QVERIFY2(asked > steps, qPrintable(QString::number(asked)));
    QCOMPARE(contentOf(path), inCodePage(quote) + "\r\n");
    // A new file took the old one's place: the atomic replace, not the rewrite in place.
    QVERIFY(!identityOf(path).isEmpty());
    QVERIFY(identityOf(path) != identity);
    QCOMPARE(entriesOf(folder.path()), entriesBefore);
#endif
}

// The user leaves while the save waits for another program: it stops at once, the file as it was.
void TestHandOffBytes::userLeavesWhileTheFileIsHeld()
{
#if !defined(Q_OS_WIN)
    QSKIP("POSIX has no share modes: a file that another program holds open keeps no save waiting");
#else
    QTemporaryDir folder;
    QVERIFY(prepare(Standing::File, folder.path()));
    const QString path = folder.filePath(u"retour.xml"_s);
    const QString quote = u"<devis>Porte cr\u00e8me</devis>"_s;
    const int steps = stepsOfASave(path, quote);
    QVERIFY(steps >= 0);
    QVERIFY(writeFile(path, Previous));
    const QStringList entriesBefore = entriesOf(folder.path());

    HeldFile held(path, ShareNone);
    QVERIFY(held.isOpen());
    // Yes to every question of a plain save, no to the first one while the file is held.
    int asked = 0;
    Platform::WorkCheck previous = Platform::setWorkCheck([&] { return ++asked <= steps; });
    QElapsedTimer clock;
    clock.start();
    bool stopped = false;
    const QString error = save(path, quote, &stopped);
    const qint64 elapsed = clock.elapsed();
    Platform::setWorkCheck(std::move(previous));
    held.close();

    QVERIFY2(stopped, qPrintable(error));
    QCOMPARE(asked, steps + 1);
    QVERIFY2(elapsed < 1500, qPrintable(QString::number(elapsed)));
    QCOMPARE(contentOf(path), Previous);
    QCOMPARE(entriesOf(folder.path()), entriesBefore);
#endif
}

QTEST_GUILESS_MAIN(TestHandOffBytes)
#include "tst_handoffbytes.moc"
