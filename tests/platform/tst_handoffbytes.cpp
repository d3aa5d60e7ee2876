// ConfigurateurZembrel tests: the bytes of the hand-off file in the system's 8-bit code page: Windows-1252 on a
// French Windows (the suite runs under Wine with fr-FR), UTF-8 on Linux; CR LF after every line.
// SPDX-License-Identifier: MIT
#include "BlockingWait.h"
#include "Exception.h"
#include "StringList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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

} // namespace

Q_DECLARE_METATYPE(Standing)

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

QTEST_GUILESS_MAIN(TestHandOffBytes)
#include "tst_handoffbytes.moc"
