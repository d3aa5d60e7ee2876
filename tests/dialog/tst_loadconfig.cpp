// ConfigurateurZembrel tests: loading the configuration file into the dialog.
// SPDX-License-Identifier: MIT
#include "QuorvaneContract.h"
#include "dialog/UnitFicheQuorvane.h"
#include "platform/core/Exception.h"
#include "platform/core/IniFile.h"
#include "platform/core/WebAddress.h"
#include "tests/support/CapturingServer.h"
#include "tests/support/DialogFixture.h"
#include "tests/support/ScopedProxyFactory.h"
#include "tests/support/SoapFixtures.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WidgetTestMain.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <chrono>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace NS_quorvane_plinthor;

// The fields that loading the configuration writes.
using ConfigFields = TFicheQuorvaneRecupDevis::LoadedConfiguration;
// Registers the struct with Qt's meta-type system, through which QTest carries the cells of the
// "fields" column from addColumn to QFETCH. The macro has to stay at global scope, outside the
// anonymous namespace below.
Q_DECLARE_METATYPE(ConfigFields)

namespace {

// Compared in full with the text of the message box, so rewording the message in the dialog means
// changing it here too.
const QString NotConfigured = u"Le configurateur Quorvane n'est pas configuré."_s;
const QString InvalidAddress = u"L'adresse du service Quorvane n'est pas valide."_s;

// A file that a host writes for a new quote.
const QByteArray CompleteIni = "[General]\r\n"
                               "Version=1\r\n"
                               "ModeInsert=0\r\n"
                               "FnsCode=AF\r\n"
                               "[Utilisateur]\r\n"
                               "Compte=C-042\r\n"
                               "Identifiant=jdupont\r\n"
                               "MotDePasse=secret\r\n"
                               "[Update]\r\n"
                               "DevisId=17\r\n"
                               "DevisRef=DEV-2024-001\r\n"_ba;

// Positional initialisation: the values follow the member order of the struct, in which devisRef
// comes before devisId although the file lists DevisId first. PORTE_GAR and ZEMBREL44 appear
// nowhere in the file; the dialog supplies them when FnsCode is AF.
const ConfigFields CompleteFields {
    "1"_ba, false, "C-042"_ba, "jdupont"_ba, "secret"_ba, "PORTE_GAR"_ba, "ZEMBREL44"_ba, "DEV-2024-001"_ba, "17"_ba};

// The fields of a freshly built dialog.
const ConfigFields ConstructedFields {{}, true, {}, {}, {}, {}, {}, {}, {}};

// Removes a line together with its CRLF, so no blank line is left behind. A text that does not
// occur leaves the bytes unchanged without any warning, and the row would then run on the full
// file; keep the arguments in step with CompleteIni.
QByteArray without(const QByteArray &ini, const QByteArray &line)
{
    QByteArray result = ini;
    result.replace(line + "\r\n"_ba, QByteArray());
    return result;
}

// Swaps the line for another and keeps the CRLF ending. The replacement may itself hold several
// lines separated by CRLF, as the repeated-key row does. As with without(), a text that is not
// found changes nothing.
QByteArray replaced(const QByteArray &ini, const QByteArray &line, const QByteArray &by)
{
    QByteArray result = ini;
    result.replace(line + "\r\n"_ba, by + "\r\n"_ba);
    return result;
}

// Succeeds when every field is equal; on a difference the failing QCOMPARE names the field.
void compareFields(const ConfigFields &actual, const ConfigFields &expected)
{
    // A failing QCOMPARE returns from this function at once, so only the first differing field is
    // reported and the later ones are not looked at.
    QCOMPARE(actual.version, expected.version);
    QCOMPARE(actual.modeInsert, expected.modeInsert);
    QCOMPARE(actual.compte, expected.compte);
    QCOMPARE(actual.identifiant, expected.identifiant);
    QCOMPARE(actual.motDePasse, expected.motDePasse);
    QCOMPARE(actual.refProd, expected.refProd);
    QCOMPARE(actual.refFourn, expected.refFourn);
    QCOMPARE(actual.devisRef, expected.devisRef);
    QCOMPARE(actual.devisId, expected.devisId);
}

// The return inside a failing QCOMPARE leaves compareFields only, and the calling test would run
// on. The macro therefore checks the failure state and returns from the test itself. It has to be
// a macro for that return to work, and do/while makes it a single statement that needs its
// semicolon.
#define COMPARE_FIELDS(actual, expected)                                                                               \
    do {                                                                                                               \
        compareFields(actual, expected);                                                                               \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

} // namespace

// Runs LoadConfig of a real dialog on small files and checks four results: the returned code (0
// for complete, 1 for not), the stored fields, the message boxes recorded by the fixture, and the
// proxy the dialog holds afterwards. A typical test writes a file with writeIni, builds the dialog
// with makeDialog, loads, then compares. QTest calls init and cleanup around each data row, so
// rows share no dialog, proxy or file. The factory set up in init must be in place before a dialog
// is built, because the dialog's constructor already asks it for a proxy.
class TestLoadConfig : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadConfig_data();
    void loadConfig();

    void missingFile_data();
    void missingFile();

    void unreadableFile_data();
    void unreadableFile();

    void secondLoadKeepsReferences_data();
    void secondLoadKeepsReferences();

    void serviceAddress_data();
    void serviceAddress();

    void validAddressCarriesCalls();
    void addressProxyTakesTheFactorysLimits();

private:
    QString writeIni(const QByteArray &bytes);
    std::unique_ptr<TFicheQuorvaneRecupDevis> makeDialog();

    // Gives the tests their file paths and records the message boxes that the dialog shows.
    std::unique_ptr<DialogFixture> m_fixture;
    // The proxy object of the dialog's constructor, ours so that its endpoint can be read.
    std::unique_ptr<THTTPRIO> m_constructorRio;
    // Stands in for the dialog's proxy factory and keeps a list of its calls, from which
    // serviceAddress tells whether a second proxy was requested and for which address.
    std::unique_ptr<ScopedProxyFactory> m_factory;
};

void TestLoadConfig::init()
{
    m_fixture = std::make_unique<DialogFixture>();
    QVERIFY(m_fixture->isValid());
    // Must exist before a dialog is built: the lambda below hands this object out whenever the
    // address is empty, which is the case for the constructor's call.
    m_constructorRio = std::make_unique<THTTPRIO>();
    m_factory
        = std::make_unique<ScopedProxyFactory>([this](bool fromWsdl, const UnicodeString &address, THTTPRIO *object) {
              // The default endpoint's proxy on our object; that of a Service/Adresse key as the connector makes it.
              return MakeQuorvaneProxy(fromWsdl, address, address.isEmpty() ? m_constructorRio.get() : object);
          });
}

void TestLoadConfig::cleanup()
{
    // The factory goes first because its lambda hands out m_constructorRio; once it is gone
    // nothing can ask for the object destroyed next.
    m_factory.reset();
    m_constructorRio.reset();
    // No dialog and no proxy outlives its test.
    m_fixture->cleanup();
    m_fixture.reset();
    // Checked last, when the test's local dialog and the members are gone. A proxy still alive
    // here is a leaked reference, and it is reported on the row that caused it instead of
    // disturbing a later one.
    QCOMPARE(THTTPRIO::instanceCount(), 0);
}

// Returns the path, or an empty string when writing fails, which callers check with QVERIFY. The
// name is the same at each call, so a second call within a test replaces the first file. The blank
// and the accent in the name make the loads go through a path that is not plain ASCII.
QString TestLoadConfig::writeIni(const QByteArray &bytes)
{
    const QString path = m_fixture->path(u"zembrel é.ini"_s);
    return TestFiles::write(path, bytes) ? path : QString();
}

// Building the dialog calls the proxy factory once with an empty address, so the call list already
// holds one entry before any file is loaded.
std::unique_ptr<TFicheQuorvaneRecupDevis> TestLoadConfig::makeDialog()
{
    return std::make_unique<TFicheQuorvaneRecupDevis>(nullptr);
}

// Each row gives the bytes of the file, the expected return code and the expected fields after
// loading into a fresh dialog. The values streamed into a row must keep the order and the exact
// types of the columns.
void TestLoadConfig::loadConfig_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("result");
    QTest::addColumn<ConfigFields>("fields");

    // Takes the fields by value, so the change is made on a copy and CompleteFields stays as it is
    // for the other rows.
    const auto with = [](ConfigFields fields, auto change) {
        change(fields);
        return fields;
    };
    // What a file without usable keys leaves behind: version "0" and modeInsert true are the
    // values for absent keys. A dialog that has loaded nothing has an empty version instead, so
    // these rows also show that the load did write the fields.
    const ConfigFields noKeys = {"0"_ba, true, {}, {}, {}, {}, {}, {}, {}};

    QTest::newRow("complete") << CompleteIni << 0 << CompleteFields;
    QTest::newRow("no-keys-at-all") << "; écrit par l'hôte\r\n[General]\r\n[Autre]\r\nX=1\r\n"_ba << 1 << noKeys;
    QTest::newRow("empty-file") << QByteArray() << 1 << noKeys;

    // The code must be exactly AF: another case, another code, a longer one, an empty one or none
    // leaves both references unset. On a fresh dialog that makes the configuration incomplete,
    // hence 1, while the other fields are still stored.
    const auto noRefs = with(CompleteFields, [](ConfigFields &f) { f.refProd = f.refFourn = {}; });
    QTest::newRow("fnscode-lowercase") << replaced(CompleteIni, "FnsCode=AF"_ba, "FnsCode=af"_ba) << 1 << noRefs;
    QTest::newRow("fnscode-other") << replaced(CompleteIni, "FnsCode=AF"_ba, "FnsCode=BX"_ba) << 1 << noRefs;
    QTest::newRow("fnscode-longer") << replaced(CompleteIni, "FnsCode=AF"_ba, "FnsCode=AFX"_ba) << 1 << noRefs;
    QTest::newRow("fnscode-empty") << replaced(CompleteIni, "FnsCode=AF"_ba, "FnsCode="_ba) << 1 << noRefs;
    QTest::newRow("fnscode-absent") << without(CompleteIni, "FnsCode=AF"_ba) << 1 << noRefs;
    // The reader takes the blanks off, as the Windows format does.
    QTest::newRow("fnscode-with-blanks") << replaced(CompleteIni, "FnsCode=AF"_ba, "FnsCode =  AF  "_ba) << 0
                                         << CompleteFields;

    // Takes out the section header and both of its keys. The quote's id and reference may be
    // missing: both fields end up empty and the result is still 0.
    QTest::newRow("update-section-missing") << without(without(without(CompleteIni, "[Update]"_ba), "DevisId=17"_ba),
        "DevisRef=DEV-2024-001"_ba) << 0 << with(CompleteFields, [](ConfigFields &f) { f.devisId = f.devisRef = {}; });

    QTest::newRow("modeinsert-0") << CompleteIni << 0 << CompleteFields;
    // Among these rows only the value 0 turns insertion off. 1, an absent key and a text that is
    // not a number all give true.
    const auto inserting = with(CompleteFields, [](ConfigFields &f) { f.modeInsert = true; });
    QTest::newRow("modeinsert-1") << replaced(CompleteIni, "ModeInsert=0"_ba, "ModeInsert=1"_ba) << 0 << inserting;
    QTest::newRow("modeinsert-absent") << without(CompleteIni, "ModeInsert=0"_ba) << 0 << inserting;
    QTest::newRow("modeinsert-unreadable-text")
        << replaced(CompleteIni, "ModeInsert=0"_ba, "ModeInsert=non"_ba) << 0 << inserting;

    // An absent key and an empty one differ: the first gives "0", the second an empty string.
    // Neither makes the file incomplete.
    QTest::newRow("version-absent") << without(CompleteIni, "Version=1"_ba) << 0
                                    << with(CompleteFields, [](ConfigFields &f) { f.version = "0"_ba; });
    QTest::newRow("version-empty") << replaced(CompleteIni, "Version=1"_ba, "Version="_ba) << 0
                                   << with(CompleteFields, [](ConfigFields &f) { f.version = {}; });

    // Every key is stored even when the file is incomplete.
    QTest::newRow("compte-absent") << without(CompleteIni, "Compte=C-042"_ba) << 1
                                   << with(CompleteFields, [](ConfigFields &f) { f.compte = {}; });
    // An empty value counts as missing, with the same result as a key that is not there.
    QTest::newRow("identifiant-empty") << replaced(CompleteIni, "Identifiant=jdupont"_ba, "Identifiant="_ba) << 1
                                       << with(CompleteFields, [](ConfigFields &f) { f.identifiant = {}; });
    QTest::newRow("motdepasse-absent") << without(CompleteIni, "MotDePasse=secret"_ba) << 1
                                       << with(CompleteFields, [](ConfigFields &f) { f.motDePasse = {}; });
    // Only the header goes, so Compte, Identifiant and MotDePasse now follow FnsCode and belong to
    // [General]. They are still in the file but no longer found, which shows that the section
    // matters.
    QTest::newRow("utilisateur-section-missing")
        << without(CompleteIni, "[Utilisateur]"_ba) << 1
        << with(CompleteFields, [](ConfigFields &f) { f.compte = f.identifiant = f.motDePasse = {}; });

    // A semicolon inside a value does not start a comment; cutting there would turn the password
    // into "ab".
    QTest::newRow("semicolon-in-password") << replaced(CompleteIni, "MotDePasse=secret"_ba, "MotDePasse=ab ;cd"_ba) << 0
                                           << with(CompleteFields, [](ConfigFields &f) { f.motDePasse = "ab ;cd"_ba; });
    // The outer quotes are removed and the blanks within them kept, so the value is five
    // characters long, from blank to blank. Without quotes the blanks would be stripped.
    QTest::newRow("quoted-password") << replaced(CompleteIni, "MotDePasse=secret"_ba, "MotDePasse=\" a#b \""_ba) << 0
                                     << with(CompleteFields, [](ConfigFields &f) { f.motDePasse = " a#b "_ba; });
    // Section and key names match in any case, unlike the value AF, which is left in capitals
    // here. The row also covers lines that end in LF alone.
    QTest::newRow("names-in-other-case")
        << "[GENERAL]\nversion=1\nmodeinsert=0\nfnscode=AF\n[utilisateur]\nCOMPTE=C-042\nidentifiant=jdupont\n"
           "motdepasse=secret\n[update]\ndevisid=17\nDEVISREF=DEV-2024-001\n"_ba
        << 0 << CompleteFields;
    // The section then reads Compte=C-042 followed by Compte=C-999, and the first one wins.
    QTest::newRow("first-of-repeated-keys")
        << replaced(CompleteIni, "Compte=C-042"_ba, "Compte=C-042\r\nCompte=C-999"_ba) << 0 << CompleteFields;
    // Stored in the 8-bit code page, as the values go on from there.
    QTest::newRow("accents-utf8-bom") << "\xef\xbb\xbf"_ba
            + replaced(CompleteIni, "Compte=C-042"_ba, u"Compte=Société Éléa"_s.toUtf8())
                                      << 0 << with(CompleteFields, [](ConfigFields &f) {
                                             // The file holds UTF-8 after its byte order mark, so
                                             // the expected bytes are not those of the file: the
                                             // value must have been converted on the way.
                                             f.compte = TextForms::toAnsi(u"Société Éléa"_s);
                                         });
}

// Loads the row's file into a fresh dialog and compares code, fields, messages and the number of
// readers built.
void TestLoadConfig::loadConfig()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, result);
    QFETCH(ConfigFields, fields);

    const QString path = writeIni(ini);
    QVERIFY(!path.isEmpty());
    auto dialog = makeDialog();
    dialog->SetConfigFile(TextForms::toAnsi(path));
    // Taken once the dialog exists, so that the difference checked at the end counts only the
    // readers built by the load. It must be exactly one: the file is not opened again for each
    // key.
    const int readersBefore = TIniFile::constructionCount();

    QCOMPARE(int(dialog->LoadConfig(dialog->GetConfigFile())), result);
    COMPARE_FIELDS(dialog->loadedConfiguration(), fields);
    // An incomplete file is not announced: the activation closes the dialog without a word.
    QCOMPARE(m_fixture->messages.boxes.size(), 0);
    QCOMPARE(TIniFile::constructionCount(), readersBefore + 1);
}

void TestLoadConfig::missingFile_data()
{
    QTest::addColumn<QString>("relativePath");

    QTest::newRow("absent-file") << u"absent.ini"_s;
    QTest::newRow("absent-folder-in-path") << u"dossier absent/config.ini"_s;
    // Stands for a dialog that was given no configuration path.
    QTest::newRow("empty-path") << QString();
}

// A file that is not there must give 1 and one message, and leave the fields of an earlier load
// untouched.
void TestLoadConfig::missingFile()
{
    QFETCH(QString, relativePath);

    auto dialog = makeDialog();
    // A first load fills the fields, so that "unchanged" means something.
    const QString good = writeIni(CompleteIni);
    QVERIFY(!good.isEmpty());
    QCOMPARE(int(dialog->LoadConfig(TextForms::toAnsi(good))), 0);

    // The empty row must reach LoadConfig as an empty string, so it bypasses the fixture's path().
    const QString path = relativePath.isEmpty() ? QString() : m_fixture->path(relativePath);
    const int readersBefore = TIniFile::constructionCount();
    QCOMPARE(int(dialog->LoadConfig(TextForms::toAnsi(path))), 1);

    QCOMPARE(m_fixture->messages.boxes.size(), 1);
    QCOMPARE(m_fixture->messages.boxes.first().kind, Platform::MessageKind::Message);
    QCOMPARE(m_fixture->messages.boxes.first().text, NotConfigured);
    // No reader was built, so the absence of the file is noticed before a TIniFile is created on
    // it. That is also why the fields keep their values instead of falling back to those for
    // absent keys.
    QCOMPARE(TIniFile::constructionCount(), readersBefore);
    COMPARE_FIELDS(dialog->loadedConfiguration(), CompleteFields);
}

void TestLoadConfig::unreadableFile_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("no-permission") << u"no-permission"_s;
}

void TestLoadConfig::unreadableFile()
{
    QFETCH(QString, kind);

    QString path;
    if (kind == u"folder") {
        path = m_fixture->path(u"config.ini"_s);
        QVERIFY(QDir().mkdir(path));
    } else {
        path = writeIni(CompleteIni);
        QVERIFY(!path.isEmpty());
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        if (QFile probe(path); probe.open(QIODevice::ReadOnly))
            QSKIP("This account reads files whatever their permissions (administrator); the folder row stands");
    }

    auto dialog = makeDialog();
    QString error;
    try {
        dialog->LoadConfig(TextForms::toAnsi(path));
        QFAIL("LoadConfig returned on a file that cannot be read");
    } catch (const Exception &e) {
        error = e.Message();
    }
    QVERIFY2(error.startsWith(u"Impossible de lire le fichier de configuration « "_s + path + u" » : "_s),
        qPrintable(error));
    // The error is the caller's to show; loading shows nothing of its own and changes no field.
    QCOMPARE(m_fixture->messages.boxes.size(), 0);
    COMPARE_FIELDS(dialog->loadedConfiguration(), ConstructedFields);
}

void TestLoadConfig::secondLoadKeepsReferences_data()
{
    QTest::addColumn<QByteArray>("fnsCodeLine");

    QTest::newRow("other-code") << "FnsCode=BX"_ba;
    QTest::newRow("lowercase-code") << "FnsCode=af"_ba;
    QTest::newRow("empty-code") << "FnsCode="_ba;
    // Empty bytes mean that the FnsCode line is taken out altogether, as opposed to the row above,
    // which keeps the key without a value.
    QTest::newRow("no-code") << QByteArray();
}

// Loads two files into one dialog. The second has no valid FnsCode, which alone would give 1 on a
// fresh dialog, but the references set by the first load stay and the result is 0.
void TestLoadConfig::secondLoadKeepsReferences()
{
    QFETCH(QByteArray, fnsCodeLine);

    auto dialog = makeDialog();
    const QString first = writeIni(CompleteIni);
    QVERIFY(!first.isEmpty());
    QCOMPARE(int(dialog->LoadConfig(TextForms::toAnsi(first))), 0);

    // The account changes from C-042 to C-777 so that the final comparison proves the second load
    // did store its values; with identical files, a load that did nothing would pass too.
    QByteArray second = replaced(CompleteIni, "Compte=C-042"_ba, "Compte=C-777"_ba);
    second = fnsCodeLine.isEmpty() ? without(second, "FnsCode=AF"_ba) : replaced(second, "FnsCode=AF"_ba, fnsCodeLine);
    const QString secondPath = writeIni(second);
    QVERIFY(!secondPath.isEmpty());
    QCOMPARE(int(dialog->LoadConfig(TextForms::toAnsi(secondPath))), 0);

    // PORTE_GAR and ZEMBREL44 are still expected here, carried over from the first load.
    ConfigFields expected = CompleteFields;
    expected.compte = "C-777"_ba;
    COMPARE_FIELDS(dialog->loadedConfiguration(), expected);
    QCOMPARE(m_fixture->messages.boxes.size(), 0);
}

// The service lines are appended after the [Update] section of the base file. "default" means the
// constructor's proxy stays, "used" that a new one replaces it, "invalid" that the address is
// refused with a message.
void TestLoadConfig::serviceAddress_data()
{
    QTest::addColumn<QByteArray>("serviceLines");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("outcome"); // "default", "used" or "invalid"

    QTest::newRow("no-service-section") << QByteArray() << true << u"default"_s;
    QTest::newRow("section-without-key") << "[Service]\r\nAutre=x\r\n"_ba << true << u"default"_s;
    QTest::newRow("empty-value") << "[Service]\r\nAdresse=\r\n"_ba << true << u"default"_s;
    // The blanks are stripped, which leaves an empty value, and an empty value means that no
    // address is given.
    QTest::newRow("blank-value") << "[Service]\r\nAdresse=   \r\n"_ba << true << u"default"_s;
    QTest::newRow("empty-quoted-value") << "[Service]\r\nAdresse=\"\"\r\n"_ba << true << u"default"_s;
    // An address that would be refused under [Service] is ignored here, so the key is looked up in
    // its own section only.
    QTest::newRow("key-in-another-section") << "[Update2]\r\nAdresse=ftp://x\r\n"_ba << true << u"default"_s;

    QTest::newRow("http") << "[Service]\r\nAdresse=http://127.0.0.1:1/ws.php\r\n"_ba << true << u"used"_s;
    QTest::newRow("https") << "[Service]\r\nAdresse=https://staging.quorvane.example/ws.php\r\n"_ba << true
                           << u"used"_s;
    QTest::newRow("scheme-in-capitals") << "[Service]\r\nAdresse=HTTPS://staging.quorvane.example/\r\n"_ba << true
                                        << u"used"_s;
    QTest::newRow("names-in-other-case") << "[SERVICE]\r\nadresse=http://127.0.0.1:1/\r\n"_ba << true << u"used"_s;
    QTest::newRow("quoted") << "[Service]\r\nAdresse=\"http://127.0.0.1:1/ws\"\r\n"_ba << true << u"used"_s;
    // A valid address does not make an incomplete file complete, and says nothing.
    QTest::newRow("valid-in-incomplete-file")
        << "[Service]\r\nAdresse=http://127.0.0.1:1/\r\n"_ba << false << u"used"_s;

    // From here on the address is refused, be it for its scheme, a missing host or a malformed
    // part.
    QTest::newRow("ftp-scheme") << "[Service]\r\nAdresse=ftp://127.0.0.1/ws\r\n"_ba << true << u"invalid"_s;
    QTest::newRow("file-scheme") << "[Service]\r\nAdresse=file:///etc/hosts\r\n"_ba << true << u"invalid"_s;
    QTest::newRow("no-scheme") << "[Service]\r\nAdresse=127.0.0.1/ws.php\r\n"_ba << true << u"invalid"_s;
    QTest::newRow("relative-path") << "[Service]\r\nAdresse=/ws.php\r\n"_ba << true << u"invalid"_s;
    QTest::newRow("no-host") << "[Service]\r\nAdresse=http:///ws.php\r\n"_ba << true << u"invalid"_s;
    QTest::newRow("scheme-only") << "[Service]\r\nAdresse=https:\r\n"_ba << true << u"invalid"_s;
    QTest::newRow("blank-in-host") << "[Service]\r\nAdresse=http://staging quorvane/\r\n"_ba << true << u"invalid"_s;
    // Port numbers end at 65535, so 70000 makes the whole address invalid even though scheme and
    // host are fine.
    QTest::newRow("port-out-of-range") << "[Service]\r\nAdresse=http://127.0.0.1:70000/\r\n"_ba << true << u"invalid"_s;
    QTest::newRow("plain-text") << "[Service]\r\nAdresse=serveur de test\r\n"_ba << true << u"invalid"_s;
    QTest::newRow("mailto") << "[Service]\r\nAdresse=mailto:a@b.example\r\n"_ba << true << u"invalid"_s;
    // Reported even when other keys are missing: the address is checked before completeness.
    QTest::newRow("invalid-in-incomplete-file") << "[Service]\r\nAdresse=ftp://x/\r\n"_ba << false << u"invalid"_s;
}

// Checks the return code, the message and the proxy for the row's outcome, then that the other
// fields were stored in any case.
void TestLoadConfig::serviceAddress()
{
    QFETCH(QByteArray, serviceLines);
    QFETCH(bool, complete);
    QFETCH(QString, outcome);

    // Dropping the password is enough to make the file incomplete, which lets the rows tell the
    // effect of the address from that of completeness.
    const QByteArray base = complete ? CompleteIni : without(CompleteIni, "MotDePasse=secret"_ba);
    const QString path = writeIni(base + serviceLines);
    QVERIFY(!path.isEmpty());

    auto dialog = makeDialog();
    // Holding a reference of our own keeps the first proxy alive through the load. Otherwise a new
    // proxy could be placed at the same memory address and the pointer comparisons below would
    // mean nothing.
    const _di_QuorvanePortType before = dialog->service();
    QVERIFY(before);
    QCOMPARE(m_constructorRio->URL(), DefaultEndpointUrl);

    const int result = dialog->LoadConfig(TextForms::toAnsi(path));
    const _di_QuorvanePortType &after = dialog->service();

    if (outcome == u"invalid") {
        QCOMPARE(result, 1);
        QCOMPARE(m_fixture->messages.boxes.size(), 1);
        QCOMPARE(m_fixture->messages.boxes.first().kind, Platform::MessageKind::Message);
        QCOMPARE(m_fixture->messages.boxes.first().text, InvalidAddress);
        // A refused address leaves the constructor's proxy in place, and the single factory call
        // shows that no proxy was even requested for it.
        QCOMPARE(after.get(), before.get());
        QCOMPARE(m_factory->calls.size(), 1);
        QVERIFY(m_factory->calls.first().address.isEmpty());
    } else {
        // A usable or absent address has no influence on the code: it is 0 or 1 by completeness
        // alone.
        QCOMPARE(result, complete ? 0 : 1);
        QCOMPARE(m_fixture->messages.boxes.size(), 0);
        if (outcome == u"default") {
            // The proxy of the constructor stays, with its endpoint.
            QCOMPARE(after.get(), before.get());
            QCOMPARE(m_constructorRio->URL(), DefaultEndpointUrl);
            QCOMPARE(m_factory->calls.size(), 1);
            QVERIFY(m_factory->calls.first().address.isEmpty());
        } else {
            QVERIFY(after);
            QVERIFY(after.get() != before.get());
            // The file's proxy comes from the dialog's factory, as the constructor's does.
            QCOMPARE(m_factory->calls.size(), 2);
            // The second call is the one made by the load, and it must carry an absolute web
            // address, not the empty one that stands for the default endpoint.
            QVERIFY(Platform::isWebAddress(m_factory->calls.last().address));
        }
    }
    // The fields are those of the file whatever the address.
    ConfigFields expected = CompleteFields;
    if (!complete)
        expected.motDePasse = {};
    COMPARE_FIELDS(dialog->loadedConfiguration(), expected);
}

// Goes one step further than serviceAddress: a call made through the dialog's proxy has to arrive
// at a local server whose URL was written into the file.
void TestLoadConfig::validAddressCarriesCalls()
{
    CapturingServer server;
    server.setReply(CannedReply::xml(
        SoapFixtures::answer("authenticatePlinthor", "<return xsi:type=\"xsd:string\">jeton-42</return>",
            QString::fromUtf16(QuorvaneContract::TypeNamespace).toUtf8())));
    const QUrl address = server.url(u"/preproduction/ws.php"_s);
    QCOMPARE(address.host(), u"127.0.0.1"_s);

    // toEncoded gives the percent-encoded bytes of the URL, port included, ready to be written as
    // the value of the key.
    const QString path = writeIni(CompleteIni + "[Service]\r\nAdresse="_ba + address.toEncoded() + "\r\n"_ba);
    QVERIFY(!path.isEmpty());
    auto dialog = makeDialog();
    QCOMPARE(int(dialog->LoadConfig(TextForms::toAnsi(path))), 0);

    // A call on the dialog's proxy now reaches the address of the file.
    const UnicodeString token = dialog->service()->authenticatePlinthor(u"C-042"_s, u"jdupont"_s, u"secret"_s);
    QCOMPARE(token, u"jeton-42"_s);
    // One request in all: loading the file contacts nobody, only the explicit call does. The path
    // checked below shows that the whole address was taken over, not just host and port.
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().method, "POST"_ba);
    QCOMPARE(server.requests().first().path, "/preproduction/ws.php"_ba);
    QVERIFY(server.requests().first().body.contains("authenticatePlinthor"));
    QCOMPARE(m_fixture->messages.boxes.size(), 0);
}

void TestLoadConfig::addressProxyTakesTheFactorysLimits()
{
    constexpr std::chrono::milliseconds ShortIdleLimit(300);
    CapturingServer server;
    CannedReply silence;
    silence.delivery = CannedReply::Delivery::Never;
    server.setReply(silence);
    // A limit that failed would hang the call: past this deadline the server ends it with another message.
    server.closeConnectionsAfter(ShortIdleLimit + std::chrono::seconds(3));
    ConnectorProxy::setFactory([&](bool fromWsdl, const UnicodeString &address, THTTPRIO *object) {
        THTTPRIO *rio = address.isEmpty() ? m_constructorRio.get() : THTTPRIO::createOwnedByReferences();
        if (!address.isEmpty())
            rio->setIdleTimeout(ShortIdleLimit);
        return MakeQuorvaneProxy(fromWsdl, address, object ? object : rio);
    });

    const QUrl address = server.url(u"/ws.php"_s);
    const QString path = writeIni(CompleteIni + "[Service]\r\nAdresse="_ba + address.toEncoded() + "\r\n"_ba);
    QVERIFY(!path.isEmpty());
    auto dialog = makeDialog();
    QCOMPARE(int(dialog->LoadConfig(TextForms::toAnsi(path))), 0);

    QString error;
    try {
        dialog->service()->authenticatePlinthor(u"C-042"_s, u"jdupont"_s, u"secret"_s);
    } catch (const Exception &failure) {
        error = failure.Message();
    }
    QVERIFY2(error.contains(u"ne répond plus"_s), qPrintable(error));
    QCOMPARE(server.requests().size(), 1);
}

ZEMBREL_WIDGET_TEST_MAIN(TestLoadConfig)
#include "tst_loadconfig.moc"
