// ConfigurateurZembrel tests (Windows): the version information and the manifest that Explorer, installers and
// support read from the two programs, as Windows reads them back.
// SPDX-License-Identifier: MIT
#include <QCoreApplication>
#include <QDir>
#include <QtTest>

#include <qt_windows.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// A value of the French (France), Windows-1252 block, as Explorer's Details tab shows it.
QString versionString(const std::vector<char> &block, const QString &name)
{
    // VerQueryValueW copies nothing: it points value into block, which must live until the QString
    // has been made.
    void *value = nullptr;
    UINT length = 0;
    // The block's name is language and code page in hexadecimal: 040C, then 04E4, which is 4 * 256
    // + 14 * 16 + 4 = 1252. They must agree with the translation table checked in
    // versionInformation().
    const QString path = u"\\StringFileInfo\\040C04E4\\"_s + name;
    if (!VerQueryValueW(block.data(), reinterpret_cast<const wchar_t *>(path.utf16()), &value, &length) || !value)
        return u"<absent>"_s;
    return QString::fromWCharArray(static_cast<const wchar_t *>(value));
}

// The path is built from the test program's own folder, not the current directory, so the test can
// be started from anywhere. cleanPath folds any ".." in the relative part.
QString program(const QString &name)
{
    return QDir::cleanPath(
        QCoreApplication::applicationDirPath() + u"/"_s + QStringLiteral(ZEMBREL_PROGRAMS_FROM_TESTS) + u"/"_s + name);
}

} // namespace

// Both tests read the programs as files, one row for each program, and never start them.
class TestVersionInfo : public QObject
{
    Q_OBJECT

private slots:
    void versionInformation_data();
    void versionInformation();
    void manifest_data();
    void manifest();
};

void TestVersionInfo::versionInformation_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("internalName");
    QTest::newRow("connector") << u"ConfigurateurZembrel.exe"_s << u"Configurateur Zembrel"_s
                               << u"ConfigurateurZembrel"_s;
    QTest::newRow("diagnostics") << u"zembrel-diag.exe"_s << u"Diagnostic du connecteur Quorvane"_s
                                 << u"zembrel-diag"_s;
}

void TestVersionInfo::versionInformation()
{
    QFETCH(QString, file);
    QFETCH(QString, description);
    QFETCH(QString, internalName);
    const QString path = QDir::toNativeSeparators(program(file));
    QVERIFY2(QFile::exists(path), qPrintable(path));
    // Points into path's own buffer, so path must stay alive and unchanged while this is used.
    const auto *wide = reinterpret_cast<const wchar_t *>(path.utf16());
    DWORD handle = 0;
    // A size of 0 is how the call reports failure. The handle it sets has no further use, hence
    // the 0 passed below.
    const DWORD size = GetFileVersionInfoSizeW(wide, &handle);
    QVERIFY2(size > 0, qPrintable(u"GetFileVersionInfoSizeW failed (error %1)"_s.arg(GetLastError())));
    std::vector<char> block(size);
    QVERIFY(GetFileVersionInfoW(wide, 0, size, block.data()));

    // The numbers the build's project version gives, in the fixed part that Windows compares.
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    QVERIFY(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) && fixed);
    QCOMPARE(fixed->dwSignature, DWORD(0xFEEF04BD));
    const QString version = QStringLiteral(ZEMBREL_VERSION);
    // Each 32-bit half packs two numbers of 16 bits: 0x00010002 in the upper half reads "1.2".
    // ZEMBREL_VERSION must therefore have four parts.
    const QString numbers = u"%1.%2.%3.%4"_s.arg(HIWORD(fixed->dwFileVersionMS))
                                .arg(LOWORD(fixed->dwFileVersionMS))
                                .arg(HIWORD(fixed->dwFileVersionLS))
                                .arg(LOWORD(fixed->dwFileVersionLS));
    QCOMPARE(numbers, version);
    QCOMPARE(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    QCOMPARE(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    QCOMPARE(fixed->dwFileType, DWORD(VFT_APP));

    // One French block, named in the translation table.
    struct Translation
    {
        // The order of the fields is that of the table's entries: language first, then code page,
        // 4 bytes together.
        WORD language;
        WORD codePage;
    };
    Translation *translation = nullptr;
    // The length is tested before anything is read through the pointer. Only the first entry is
    // looked at below.
    QVERIFY(
        VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation), &length)
        && translation && length >= sizeof(Translation));
    QCOMPARE(translation->language, WORD(0x040C));
    QCOMPARE(translation->codePage, WORD(1252));

    QCOMPARE(versionString(block, u"FileDescription"_s), description);
    QCOMPARE(versionString(block, u"InternalName"_s), internalName);
    QCOMPARE(versionString(block, u"OriginalFilename"_s), file);
    QCOMPARE(versionString(block, u"FileVersion"_s), version);
    QCOMPARE(versionString(block, u"ProductVersion"_s), version);
    QCOMPARE(versionString(block, u"ProductName"_s), u"ConfigurateurZembrel"_s);
    QCOMPARE(versionString(block, u"CompanyName"_s), u"Zembrel"_s);
}

void TestVersionInfo::manifest_data()
{
    QTest::addColumn<QString>("file");
    // Compared for equality at the end, so the entry must be absent from the diagnostics program
    // just as it must be present in the connector.
    QTest::addColumn<bool>("commonControls");
    QTest::newRow("connector") << u"ConfigurateurZembrel.exe"_s << true;
    QTest::newRow("diagnostics") << u"zembrel-diag.exe"_s << false;
}

void TestVersionInfo::manifest()
{
    QFETCH(QString, file);
    QFETCH(bool, commonControls);
    const QString path = QDir::toNativeSeparators(program(file));
    // Mapped as data: none of the program's code runs and its imports are not loaded.
    HMODULE module = LoadLibraryExW(reinterpret_cast<const wchar_t *>(path.utf16()), nullptr,
        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    QVERIFY2(module, qPrintable(u"%1 cannot be read (error %2)"_s.arg(path).arg(GetLastError())));
    // Type 24 is RT_MANIFEST, and 1 is the identifier under which a program carries its own
    // manifest.
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    QByteArray text;
    if (resource) {
        const HGLOBAL loaded = LoadResource(module, resource);
        // A deep copy, because the resource's memory belongs to the module and goes with
        // FreeLibrary.
        text = QByteArray(static_cast<const char *>(LockResource(loaded)), SizeofResource(module, resource));
    }
    // Released before the checks, since a failing QVERIFY2 returns from the function at once. A
    // missing resource leaves text empty and is reported there.
    FreeLibrary(module);
    QVERIFY2(!text.isEmpty(), "no manifest");
    // Started as the user who starts it, without the elevation prompt that Windows asks for programs it takes for
    // installers; Windows 10 and 11 named as supported.
    QVERIFY(text.contains(R"(level="asInvoker")"));
    QVERIFY(text.contains("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"));
    QCOMPARE(text.contains("Microsoft.Windows.Common-Controls"), commonControls);
}

// Makes a QCoreApplication, which applicationDirPath() needs, without requiring a display.
QTEST_GUILESS_MAIN(TestVersionInfo)

#include "tst_versioninfo.moc"
