// ConfigurateurZembrel: tests of the INI reader.
// SPDX-License-Identifier: MIT
#include "platform/core/Exception.h"
#include "platform/core/IniFile.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// Encodes without a byte-order mark: QStringEncoder writes one only when asked by a flag. Callers
// put FF FE or FE FF in front themselves, which lets the mark and the text vary separately.
QByteArray utf16(QStringConverter::Encoding encoding, const QString &text)
{
    QStringEncoder encoder(encoding);
    // The call yields a lazy object, and the encoding happens as it is converted to the returned
    // QByteArray, while the encoder is still alive.
    return encoder(text);
}

} // namespace

// Qt Test pairs each slot with the `_data` slot of the same name and runs it once per row, with
// init() before each run. The `_data` slots run before that init(), so rows must not build paths
// from m_dir; they carry bytes, names or a kind, and the test slot creates the file.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void texts_data();
    void texts();

    void readString_data();
    void readString();

    void encodings_data();
    void encodings();

    void readBool_data();
    void readBool();

    void readsFile();
    void missingFileGivesDefaults();
    void longLine();

    void binaryGarbage_data();
    void binaryGarbage();

    void cannotRead_data();
    void cannotRead();

    void countsConstructions();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);

    // The folder of the current row. Assigning a new one in init() deletes the previous folder
    // with its content, so no file passes from one row to the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A failed check here keeps the row's test slot from running, so the slots use m_dir without
// testing it again.
void TestIniFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Returns the full path, or an empty string when the write failed. The check is left to the caller
// because QVERIFY leaves with a bare `return;`, which a function returning QString cannot contain;
// hence the isEmpty() test after each call.
QString TestIniFile::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    return TestFiles::write(path, bytes) ? path : QString();
}

// Pins the French wording with its placeholders still unfilled. cannotRead() builds its expected
// message from these same constants, so a change of wording shows up here and not there.
void TestIniFile::texts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");

    QTest::newRow("cannot-read") << IniFileTexts::CannotRead.toString()
                                 << u"Impossible de lire le fichier de configuration « %1 » : %2."_s;
    QTest::newRow("folder") << IniFileTexts::ReasonFolder.toString() << u"c'est un dossier"_s;
    QTest::newRow("not-regular") << IniFileTexts::ReasonNotRegularFile.toString()
                                 << u"ce n'est pas un fichier ordinaire"_s;
    QTest::newRow("access-denied") << IniFileTexts::ReasonAccessDenied.toString() << u"accès refusé"_s;
    QTest::newRow("too-large") << IniFileTexts::ReasonTooLarge.toString()
                               << u"le fichier dépasse la taille admise de %1 Mo"_s;
    QTest::newRow("read-error") << IniFileTexts::ReasonReadError.toString() << u"erreur de lecture"_s;
}

void TestIniFile::texts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// Each row gives the whole text of a file, the names to look up and the value expected. Rows that
// expect QString() want an empty value; QCOMPARE treats a null and an empty QString as equal, so
// either passes.
void TestIniFile::readString_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // The default is "<défaut>" in every row, so a row that expects it proves the key was not found.
    const QString def = u"<défaut>"_s;

    QTest::newRow("plain") << "[General]\nVersion=1\n"_ba << u"General"_s << u"Version"_s << u"1"_s;
    QTest::newRow("section-case") << "[general]\nVersion=1\n"_ba << u"GENERAL"_s << u"Version"_s << u"1"_s;
    QTest::newRow("key-case") << "[General]\nmodeinsert=0\n"_ba << u"General"_s << u"ModeInsert"_s << u"0"_s;
    // The file is in the system's 8-bit code page (UTF-8 on Linux, 1252 on a French Windows).
    QTest::newRow("non-ascii-names-compare-exactly")
        << u"[Général]\nK=1\n"_s.toLocal8Bit() << u"GÉNÉRAL"_s << u"K"_s << def;
    // Counterpart of the row above: case folding stops at ASCII letters, so "GÉNÉRAL" misses
    // "[Général]" while the identical spelling finds it. "general" and "GENERAL" do match.
    QTest::newRow("non-ascii-name-same-spelling")
        << u"[Général]\nK=1\n"_s.toLocal8Bit() << u"Général"_s << u"K"_s << u"1"_s;
    // Blanks go at four places: before the bracket, inside the brackets, around the key and around
    // the value. Those inside a value or a name stay, as the next rows show.
    QTest::newRow("blanks-around-names-and-value")
        << "  [  General  ]  \n   Version   =   1   \n"_ba << u"General"_s << u"Version"_s << u"1"_s;
    QTest::newRow("tabs-around-value") << "[S]\nK\t=\tv w\t\n"_ba << u"S"_s << u"K"_s << u"v w"_s;
    QTest::newRow("inner-blanks-kept") << "[S]\nK=a   b\n"_ba << u"S"_s << u"K"_s << u"a   b"_s;
    QTest::newRow("name-with-inner-blank") << "[Mon Compte]\nK=1\n"_ba << u"Mon Compte"_s << u"K"_s << u"1"_s;

    QTest::newRow("double-quotes-removed") << "[S]\nK=\"a b\"\n"_ba << u"S"_s << u"K"_s << u"a b"_s;
    QTest::newRow("single-quotes-removed") << "[S]\nK='a b'\n"_ba << u"S"_s << u"K"_s << u"a b"_s;
    QTest::newRow("quotes-keep-inner-blanks") << "[S]\nK=\"  a  \"\n"_ba << u"S"_s << u"K"_s << u"  a  "_s;
    // Order matters: the blanks outside the quotes go first, then the quotes. The other way round,
    // the value would begin with a blank and the quotes would stay. Blanks inside the quotes
    // survive because nothing is trimmed afterwards.
    QTest::newRow("quotes-after-trim") << "[S]\nK=  \"a\"  \n"_ba << u"S"_s << u"K"_s << u"a"_s;
    // The value ""a"" loses its outermost pair and stays "a", with one quote on each side.
    QTest::newRow("only-one-pair-removed") << "[S]\nK=\"\"a\"\"\n"_ba << u"S"_s << u"K"_s << u"\"a\""_s;
    QTest::newRow("empty-quotes-give-empty") << "[S]\nK=\"\"\n"_ba << u"S"_s << u"K"_s << QString();
    QTest::newRow("mismatched-quotes-kept") << "[S]\nK=\"a'\n"_ba << u"S"_s << u"K"_s << u"\"a'"_s;
    QTest::newRow("opening-quote-only-kept") << "[S]\nK=\"abc\n"_ba << u"S"_s << u"K"_s << u"\"abc"_s;
    QTest::newRow("closing-quote-only-kept") << "[S]\nK=abc'\n"_ba << u"S"_s << u"K"_s << u"abc'"_s;
    // A single character is both the first and the last of the value, yet it is not a pair:
    // removing quotes takes at least two characters.
    QTest::newRow("lone-quote-kept") << "[S]\nK=\"\n"_ba << u"S"_s << u"K"_s << u"\""_s;
    QTest::newRow("inner-quotes-kept") << "[S]\nK=l'atelier\n"_ba << u"S"_s << u"K"_s << u"l'atelier"_s;

    QTest::newRow("semicolon-comment-line") << "[S]\n;K=commentaire\nK=vrai\n"_ba << u"S"_s << u"K"_s << u"vrai"_s;
    QTest::newRow("hash-comment-line") << "[S]\n#K=commentaire\nK=vrai\n"_ba << u"S"_s << u"K"_s << u"vrai"_s;
    QTest::newRow("indented-comment-line") << "[S]\n \t ;K=commentaire\nK=vrai\n"_ba << u"S"_s << u"K"_s << u"vrai"_s;
    // The commented header opens no section, so L still belongs to S.
    QTest::newRow("commented-section-header") << "[S]\nK=1\n;[T]\nL=2\n"_ba << u"S"_s << u"L"_s << u"2"_s;
    // A semicolon or a hash starts a comment only as the first non-blank character of a line.
    // Cutting values at it would shorten this password to "ab".
    QTest::newRow("semicolon-in-password")
        << "[Utilisateur]\nMotDePasse=ab ;cd\n"_ba << u"Utilisateur"_s << u"MotDePasse"_s << u"ab ;cd"_s;
    QTest::newRow("hash-in-value") << "[S]\nK=a #b\n"_ba << u"S"_s << u"K"_s << u"a #b"_s;
    QTest::newRow("value-starting-with-semicolon") << "[S]\nK=;x\n"_ba << u"S"_s << u"K"_s << u";x"_s;
    // The first equals sign separates key from value; later ones belong to the value.
    QTest::newRow("equals-in-value") << "[S]\nK=a=b\n"_ba << u"S"_s << u"K"_s << u"a=b"_s;

    // A key that is present with nothing after the equals sign counts as found. The default is for
    // absent keys only.
    QTest::newRow("empty-value-is-not-the-default") << "[S]\nK=\n"_ba << u"S"_s << u"K"_s << QString();
    QTest::newRow("absent-key") << "[S]\nK=1\n"_ba << u"S"_s << u"L"_s << def;
    QTest::newRow("absent-section") << "[S]\nK=1\n"_ba << u"T"_s << u"K"_s << def;
    QTest::newRow("empty-text") << QByteArray() << u"S"_s << u"K"_s << def;
    QTest::newRow("key-before-any-section") << "K=1\n[S]\n"_ba << u"S"_s << u"K"_s << def;
    QTest::newRow("line-without-equals-ignored") << "[S]\nK\nK=2\n"_ba << u"S"_s << u"K"_s << u"2"_s;
    // Lines with nothing before the equals sign store no key, so even a lookup of the empty name
    // gets the default.
    QTest::newRow("empty-key-ignored") << "[S]\n=1\n  =2\n"_ba << u"S"_s << QString() << def;
    QTest::newRow("text-after-header-ignored") << "[S] reste\nK=1\n"_ba << u"S"_s << u"K"_s << u"1"_s;
    // A header with no closing bracket still ends the section before it. L is therefore reachable
    // neither under S, in this row, nor under T, in the next one.
    QTest::newRow("header-without-bracket-names-nothing") << "[S]\nK=1\n[T\nL=2\n"_ba << u"S"_s << u"L"_s << def;
    QTest::newRow("keys-after-broken-header-unreached") << "[S]\nK=1\n[T\nL=2\n"_ba << u"T"_s << u"L"_s << def;
    // An empty name between brackets is a real section, unlike an empty key, and is found by an
    // empty section name.
    QTest::newRow("empty-section-name") << "[]\nK=1\n"_ba << QString() << u"K"_s << u"1"_s;

    QTest::newRow("duplicate-key-first-wins") << "[S]\nK=1\nK=2\n"_ba << u"S"_s << u"K"_s << u"1"_s;
    QTest::newRow("duplicate-key-other-case-first-wins") << "[S]\nk=1\nK=2\n"_ba << u"S"_s << u"K"_s << u"1"_s;
    // The first occurrence wins even when its value is empty; the 2 of the second line is not used
    // to fill it in.
    QTest::newRow("empty-first-key-still-wins") << "[S]\nK=\nK=2\n"_ba << u"S"_s << u"K"_s << QString();
    QTest::newRow("duplicate-section-first-wins") << "[S]\nK=1\n[s]\nK=2\n"_ba << u"S"_s << u"K"_s << u"1"_s;
    // A repeated section is not merged into the first: L stands only in the second [S] and is not
    // found. The next row checks that reading resumes at the following new header, [U].
    QTest::newRow("duplicate-section-keys-unreached") << "[S]\nK=1\n[S]\nL=2\n"_ba << u"S"_s << u"L"_s << def;
    QTest::newRow("section-after-duplicate-read") << "[S]\n[T]\n[S]\nX=1\n[U]\nK=3\n"_ba << u"U"_s << u"K"_s << u"3"_s;

    QTest::newRow("crlf") << "[A]\r\nK=1\r\n[B]\r\nK=2\r\n"_ba << u"B"_s << u"K"_s << u"2"_s;
    QTest::newRow("crlf-value-has-no-cr") << "[A]\r\nK=1\r\n"_ba << u"A"_s << u"K"_s << u"1"_s;
    QTest::newRow("lf") << "[A]\nK=1\n[B]\nK=2\n"_ba << u"B"_s << u"K"_s << u"2"_s;
    QTest::newRow("cr") << "[A]\rK=1\r[B]\rK=2\r"_ba << u"B"_s << u"K"_s << u"2"_s;
    QTest::newRow("cr-value") << "[A]\rK=1\r[B]\rK=2\r"_ba << u"A"_s << u"K"_s << u"1"_s;
    // CR LF, LF and CR each end a line within one file, the empty lines between them are harmless,
    // and the last line needs no end.
    QTest::newRow("mixed-line-ends") << "[A]\r\nK=1\n[B]\rK=2\r\n\n\r[C]\nK=3"_ba << u"C"_s << u"K"_s << u"3"_s;
    QTest::newRow("no-final-line-end") << "[A]\nK=fin"_ba << u"A"_s << u"K"_s << u"fin"_s;
}

// Goes through a real file, so reading and decoding are exercised as well as parsing. The default
// passed here must stay the same text as `def` in the rows, or those expecting a missing key would
// fail.
void TestIniFile::readString()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const QString path = writeFile(u"config.ini"_s, ini);
    QVERIFY(!path.isEmpty());
    const TIniFile reader(path);
    const QString value = reader.ReadString(section, key, u"<défaut>"_s);
    QCOMPARE(value, expected);
}

// The same lookup through each encoding the reader recognises. The value holds a semicolon and
// letters outside ASCII, so a wrong decoding changes it or loses it.
void TestIniFile::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const QString text = u"[Utilisateur]\r\nMotDePasse=é€ü;ÿ\r\n"_s;
    const QString value = u"é€ü;ÿ"_s;

    QTest::newRow("utf8-bom") << "\xef\xbb\xbf"_ba + text.toUtf8() << value;
    QTest::newRow("utf16le-bom") << "\xff\xfe"_ba + utf16(QStringConverter::Utf16LE, text) << value;
    QTest::newRow("utf16be-bom") << "\xfe\xff"_ba + utf16(QStringConverter::Utf16BE, text) << value;
    // Without a mark the bytes are the system's 8-bit code page.
    const QString latin = u"[Utilisateur]\nMotDePasse=éà\n"_s;
    QTest::newRow("8bit-no-bom") << latin.toLocal8Bit() << u"éà"_s;
    QTest::newRow("8bit-ascii") << "[Utilisateur]\nMotDePasse=abc\n"_ba << u"abc"_s;
    // The mark stands directly before the bracket. Left in the text, it would hide the header, and
    // the lookup would give the default instead of "x".
    QTest::newRow("utf8-bom-only-header-line") << "\xef\xbb\xbf[Utilisateur]\nMotDePasse=x"_ba << u"x"_s;
    QTest::newRow("utf16le-bom-lf") << "\xff\xfe"_ba
            + utf16(QStringConverter::Utf16LE, u"[Utilisateur]\nMotDePasse=x\n"_s)
                                    << u"x"_s;
    // A mark with nothing after it is an empty text, not an error: no section, so the default.
    QTest::newRow("utf8-bom-empty-file") << "\xef\xbb\xbf"_ba << u"<défaut>"_s;
    QTest::newRow("utf16le-bom-empty-file") << "\xff\xfe"_ba << u"<défaut>"_s;
}

void TestIniFile::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    const QString path = writeFile(u"config.ini"_s, bytes);
    QVERIFY(!path.isEmpty());
    const TIniFile reader(path);
    QCOMPARE(reader.ReadString(u"Utilisateur"_s, u"MotDePasse"_s, u"<défaut>"_s), expected);
}

// Rows hold the bare line; readBool() adds the [General] header and the line end.
void TestIniFile::readBool_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    // Each row expects the opposite of its default unless it is about the default.
    QTest::newRow("zero") << "ModeInsert=0"_ba << true << false;
    QTest::newRow("one") << "ModeInsert=1"_ba << false << true;
    QTest::newRow("two") << "ModeInsert=2"_ba << false << true;
    QTest::newRow("minus-one") << "ModeInsert=-1"_ba << false << true;
    QTest::newRow("plus-zero") << "ModeInsert=+0"_ba << true << false;
    QTest::newRow("minus-zero") << "ModeInsert=-0"_ba << true << false;
    QTest::newRow("leading-zeros") << "ModeInsert=000"_ba << true << false;
    QTest::newRow("huge-zero") << "ModeInsert=000000000000000000000000000000"_ba << true << false;
    // Thirty digits, far beyond 64 bits. A conversion that gave up on overflow would return the
    // default, false, but any number other than zero has to read as true.
    QTest::newRow("huge-number") << "ModeInsert=123456789012345678901234567890"_ba << false << true;
    QTest::newRow("hex-zero") << "ModeInsert=0x0"_ba << true << false;
    QTest::newRow("hex-nonzero") << "ModeInsert=0x1F"_ba << false << true;
    QTest::newRow("dollar-hex") << "ModeInsert=$A"_ba << false << true;
    QTest::newRow("blanks-around") << "ModeInsert=   0   "_ba << true << false;
    QTest::newRow("quoted-zero") << "ModeInsert=\"0\""_ba << true << false;
    QTest::newRow("true-lower") << "ModeInsert=true"_ba << false << true;
    QTest::newRow("true-upper") << "ModeInsert=TRUE"_ba << false << true;
    QTest::newRow("false-mixed") << "ModeInsert=FaLsE"_ba << true << false;
    // The same unknown word is tried with both defaults, which shows that the default itself comes
    // back and not a fixed answer.
    QTest::newRow("yes-gives-default-true") << "ModeInsert=oui"_ba << true << true;
    QTest::newRow("yes-gives-default-false") << "ModeInsert=oui"_ba << false << false;
    QTest::newRow("empty-gives-default") << "ModeInsert="_ba << false << false;
    QTest::newRow("decimal-gives-default") << "ModeInsert=0.0"_ba << true << true;
    QTest::newRow("sign-only-gives-default") << "ModeInsert=-"_ba << true << true;
    // The whole value must be a number. Taking just the leading 0 would give false, where the
    // default, true, is expected.
    QTest::newRow("digits-then-text-gives-default") << "ModeInsert=0abc"_ba << true << true;
    QTest::newRow("hex-prefix-only-gives-default") << "ModeInsert=0x"_ba << false << false;
    // The other key's value is the opposite of the default, so picking up the wrong key would be
    // noticed.
    QTest::newRow("absent-default-true") << "Autre=0"_ba << true << true;
    QTest::newRow("absent-default-false") << "Autre=1"_ba << false << false;
}

void TestIniFile::readBool()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);

    // The file spells the names "General" and "ModeInsert" and the lookup below uses lower case,
    // so each row relies on case folding too.
    const QString path = writeFile(u"config.ini"_s, "[General]\n"_ba + ini + "\n"_ba);
    QVERIFY(!path.isEmpty());
    const TIniFile reader(path);
    QCOMPARE(reader.ReadBool(u"general"_s, u"modeinsert"_s, defaultValue), expected);
}

void TestIniFile::readsFile()
{
    const QString path = writeFile(u"config.ini"_s,
        "; fichier écrit par l'hôte\r\n[General]\r\nVersion=1\r\nModeInsert=0\r\n"
        "FnsCode=AF\r\n\r\n[Utilisateur]\r\nCompte=C\r\nIdentifiant=I\r\n"
        "MotDePasse=ab ;cd\r\n"_ba);
    QVERIFY(!path.isEmpty());
    const TIniFile reader(path);
    QCOMPARE(reader.FileName(), path);
    QCOMPARE(reader.ReadString(u"General"_s, u"Version"_s, u"0"_s), u"1"_s);
    QCOMPARE(reader.ReadBool(u"General"_s, u"ModeInsert"_s, true), false);
    QCOMPARE(reader.ReadString(u"General"_s, u"FnsCode"_s, QString()), u"AF"_s);
    QCOMPARE(reader.ReadString(u"Utilisateur"_s, u"MotDePasse"_s, QString()), u"ab ;cd"_s);
    QCOMPARE(reader.ReadString(u"Update"_s, u"DevisId"_s, u"aucun"_s), u"aucun"_s);

    // Names as first spelled, in file order; a repeated section is not listed twice.
    const IniDocument document = parseIni("[General]\nb=1\nA=2\nB=3\n[Utilisateur]\n[GENERAL]\nC=4\n"_ba);
    QCOMPARE(document.sectionNames(), QStringList({u"General"_s, u"Utilisateur"_s}));
    // B=3 repeats b under another case and is dropped, and C=4 stands in the repeated [GENERAL],
    // so b and A remain.
    QCOMPARE(document.keyNames(u"general"_s), QStringList({u"b"_s, u"A"_s}));
}

// An absent file is a normal case that raises nothing and answers with the defaults, unlike a path
// that exists but cannot be read, covered by cannotRead().
void TestIniFile::missingFileGivesDefaults()
{
    const TIniFile reader(m_dir->filePath(u"absent.ini"_s));
    QCOMPARE(reader.ReadString(u"General"_s, u"Version"_s, u"0"_s), u"0"_s);
    QCOMPARE(reader.ReadBool(u"General"_s, u"ModeInsert"_s, true), true);
}

void TestIniFile::longLine()
{
    // One value of 1 MiB, between two short keys that must both survive it.
    QByteArray big(1024 * 1024, 'x');
    // The semicolon at the start and the blank in the middle, at index 524288, must both survive:
    // neither a comment sign nor a blank may cut a long value.
    big[0] = ';';
    big[big.size() / 2] = ' ';
    const QString path = writeFile(u"long.ini"_s, "[S]\r\nAvant=1\r\nLong="_ba + big + "\r\nApres=2\r\n"_ba);
    QVERIFY(!path.isEmpty());
    const TIniFile reader(path);
    QCOMPARE(reader.ReadString(u"S"_s, u"Long"_s, QString()), QString::fromLatin1(big));
    QCOMPARE(reader.ReadString(u"S"_s, u"Avant"_s, QString()), u"1"_s);
    QCOMPARE(reader.ReadString(u"S"_s, u"Apres"_s, QString()), u"2"_s);

    // A 1 MiB section name and key name as well.
    const QByteArray name(1024 * 1024, 'n');
    const IniDocument document = parseIni("["_ba + name + "]\n"_ba + name + "=v\n"_ba);
    // The key is looked up in upper case, so case folding runs over the full 1 MiB name. A miss
    // gives an empty string and fails the comparison.
    QCOMPARE(
        document.value(QString::fromLatin1(name), QString::fromLatin1(name.toUpper())).value_or(QString()), u"v"_s);
}

void TestIniFile::binaryGarbage_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("tail");

    // Fixed seed: a failing row can be replayed.
    QRandomGenerator random(20240601);
    // Rows draw from one shared generator in turn, so adding, resizing or moving a call changes
    // the bytes of every random row after it.
    const auto garbage = [&random](qsizetype size) {
        QByteArray bytes(size, '\0');
        for (char &b : bytes)
            b = char(random.bounded(256));
        return bytes;
    };
    // Whatever precedes it, a well-formed section after a line end is still found.
    const QString tail = u"\n[Apres]\nCle=valeur\n"_s;
    // The tail has to be in the encoding the reader will choose from the start of the prefix: the
    // 8-bit code page without a mark, otherwise that of the mark. Its leading line end closes
    // whatever line the garbage left open.
    const QByteArray tail8 = tail.toLocal8Bit();

    QTest::newRow("random-8bit") << garbage(64 * 1024) << tail8;
    QTest::newRow("nul-bytes") << QByteArray(4096, '\0') << tail8;
    QTest::newRow("invalid-utf8-after-bom")
        << "\xef\xbb\xbf\xff\xfe\xc3\x28\xe2\x82"_ba + garbage(4096) << tail.toUtf8();
    // After the mark, the units are D800, a high surrogate, then 0041, "A", then DC00, a low
    // surrogate on its own. The garbage must keep an even size: one byte more would shift the tail
    // by half a unit and [Apres] would not be found.
    QTest::newRow("unpaired-surrogates-utf16le")
        << "\xff\xfe\x00\xd8\x41\x00\x00\xdc"_ba + garbage(4096) << utf16(QStringConverter::Utf16LE, tail);
    QTest::newRow("random-utf16be") << "\xfe\xff"_ba + garbage(4096) << utf16(QStringConverter::Utf16BE, tail);
    QTest::newRow("brackets-and-equals") << QByteArray(10000, '[') + QByteArray(10000, ']') + QByteArray(10000, '=')
                                         << tail8;
    // The last CR and the first LF meet as one CR LF; every other character here ends an empty
    // line of its own.
    QTest::newRow("line-ends-only") << QByteArray(100000, '\r') + QByteArray(100000, '\n') << tail8;
}

void TestIniFile::binaryGarbage()
{
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, tail);

    const QString path = writeFile(u"binaire.ini"_s, prefix + tail);
    QVERIFY(!path.isEmpty());
    const TIniFile reader(path);
    QCOMPARE(reader.ReadString(u"Apres"_s, u"Cle"_s, QString()), u"valeur"_s);

    // An odd number of bytes after a UTF-16 mark, or a truncated sequence, decodes without failing.
    QVERIFY_THROWS_NO_EXCEPTION(parseIni(prefix.first(prefix.size() - 1)));
}

void TestIniFile::cannotRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("folder") << u"folder"_s << IniFileTexts::ReasonFolder.toString();
    QTest::newRow("no-permission") << u"no-permission"_s << IniFileTexts::ReasonAccessDenied.toString();
    // The limit is given in whole units of 1024 × 1024 bytes, which fills the %1 of the reason.
    QTest::newRow("too-large") << u"too-large"_s
                               << IniFileTexts::ReasonTooLarge.toString().arg(IniFileMaxBytes / (1024 * 1024));
#ifdef Q_OS_UNIX
    QTest::newRow("pipe") << u"pipe"_s << IniFileTexts::ReasonNotRegularFile.toString();
#endif
}

void TestIniFile::cannotRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    // A name with blanks and an accent, to see that the message carries the path as it is.
    QString path = m_dir->filePath(u"réglages Quorvane.ini"_s);
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"no-permission") {
        // The name must be the one `path` was built from, since the permissions are then removed
        // through `path`.
        QVERIFY(!writeFile(u"réglages Quorvane.ini"_s, "[General]\nVersion=1\n"_ba).isEmpty());
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        // An administrator reads the file anyway; the folder row still covers a file that cannot be read.
        if (QFile probe(path); probe.open(QIODevice::ReadOnly))
            QSKIP("This account reads files whatever their permissions (administrator)");
    } else if (kind == u"too-large") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that must be refused. The file closes at the
        // end of this branch, before the reader opens it.
        QVERIFY(file.resize(IniFileMaxBytes + 1)); // sparse: costs no disk space
    } else if (kind == u"pipe") {
#ifdef Q_OS_UNIX
        // Nothing writes to this pipe, so a plain blocking open for reading would wait forever.
        // The reader has to see what kind of file it is first; a test that hangs here points to
        // that check.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    }

    QString message;
    // Written out because the message itself is compared below; QVERIFY_THROWS_EXCEPTION checks
    // the type only.
    try {
        const TIniFile reader(path);
        QFAIL("the reader accepted a path that cannot be read");
    } catch (const Exception &error) {
        message = error.Message();
    }
    // Passing both arguments in one call fills %1 and %2 in a single pass, so a percent sign and
    // digit in the path would not be taken for a placeholder.
    const QString expectedStart = IniFileTexts::CannotRead.toString().arg(path, reason);
    // The permission row carries the system's own words after the French reason.
    if (kind == u"no-permission") {
        // The final full stop is chopped because the system's words come between the reason and
        // it: the message starts with "… : accès refusé" and its full stop is checked separately.
        QVERIFY2(message.startsWith(expectedStart.chopped(1)), qPrintable(message));
        QVERIFY2(message.endsWith(u"."_s), qPrintable(message));
    } else {
        QCOMPARE(message, expectedStart);
    }
    QVERIFY(message.contains(u"« "_s + path + u" »"_s));
}

// The counter is shared by the whole process and the earlier tests have already raised it, so only
// differences from `before` mean anything.
void TestIniFile::countsConstructions()
{
    const int before = TIniFile::constructionCount();
    {
        const TIniFile reader(m_dir->filePath(u"absent.ini"_s));
        Q_UNUSED(reader);
    }
    QCOMPARE(TIniFile::constructionCount(), before + 1);

    // A construction that raises is counted too: it was attempted.
    const QString folder = m_dir->filePath(u"dossier"_s);
    QVERIFY(QDir().mkdir(folder));
    // The braces are needed: with parentheses, the statement inside the macro would declare a new
    // variable named `folder` instead of building a reader from the path.
    QVERIFY_THROWS_EXCEPTION(Exception, TIniFile {folder});
    QCOMPARE(TIniFile::constructionCount(), before + 2);

    // Parsing on its own creates no reader.
    const IniDocument document = parseIni("[S]\nK=1\n"_ba);
    QCOMPARE(document.value(u"s"_s, u"k"_s).value_or(QString()), u"1"_s);
    QCOMPARE(TIniFile::constructionCount(), before + 2);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
