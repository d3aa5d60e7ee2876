// ConfigurateurZembrel tests: the dialog against a platform that misbehaves, and a hand-off target that cannot
// be written. Every fault leaves the dialog usable and the hand-off file as it was.
// SPDX-License-Identifier: MIT
#include "BoundedText.h"
#include "CapturingServer.h"
#include "ConfigBuilder.h"
#include "DialogFixture.h"
#include "QuorvaneContract.h"
#include "ScopedProxyFactory.h"
#include "SoapFixtures.h"
#include "StringList.h"
#include "TestFiles.h"
#include "UnitFicheQuorvane.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Fault {
    None,
    CloseMidAnswer,
    ByteByByte,
    Http500Html,
    NotSoap,
    InvalidUtf8,
    Huge,
    EntityBomb,
    Stall,
    HugeFaultString,
    HugeReason,
};

enum class Target {
    ReadOnlyFolder,
    FullFileSystem,
    FileSizeLimit,
};

// What the hand-off path names when the quote is written.
enum class PathKind {
    FileInWritableFolder,
    WritableFileInReadOnlyFolder,
    Pipe,
    Device,
    LinkToFile,
    DanglingLink,
    LinkToDevice,
};

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(PathKind)

namespace {

const QByteArray Previous = "ancien contenu\r\n";
// The quote as the service escapes it in its answer, and the bytes the hand-off file then holds.
const QByteArray QuoteOnTheWire
    = "&lt;devis ref=&quot;DEV-7&quot;&gt;\n&lt;porte&gt;cr\xc3\xa8me&lt;/porte&gt;\n&lt;/devis&gt;";
const QByteArray QuoteInTheFile = "<devis ref=\"DEV-7\">\n<porte>cr\xc3\xa8me</porte>\n</devis>\r\n";
constexpr qint64 HugeAnswerBytes = 200LL * 1024 * 1024;
constexpr qint64 MiB = 1024 * 1024;
// What a large answer may cost, in multiples of its size: the body, its text in UTF-16, the 8-bit copy written.
// The address sanitizer keeps freed blocks in quarantine, hence more there.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 MemoryFactor = 10;
#else
constexpr qint64 MemoryFactor = 6;
#endif
constexpr std::chrono::milliseconds ShortIdleLimit(300);

QByteArray typeNs()
{
    return QString::fromUtf16(QuorvaneContract::TypeNamespace).toUtf8();
}

using SoapFixtures::operationOf;

// What a sound platform answers, with a real quote for getDataConfigurator.
CannedReply goodAnswer(const CapturedRequest &request)
{
    const QByteArray op = operationOf(request);
    if (op == "save")
        return CannedReply::xml(SoapFixtures::answer(op, "<return xsi:type=\"xsd:string\">DEV-7</return>", typeNs()));
    if (op == "getDataConfigurator")
        return CannedReply::xml(
            SoapFixtures::answer(op, "<return xsi:type=\"xsd:string\">" + QuoteOnTheWire + "</return>", typeNs()));
    return SoapFixtures::plausibleAnswer(request, typeNs());
}

QByteArray entityBomb(const QByteArray &op)
{
    QByteArray dtd = "<!ENTITY e0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        QByteArray value;
        for (int j = 0; j < 10; ++j)
            value += "&e" + QByteArray::number(i - 1) + ';';
        dtd += "<!ENTITY e" + QByteArray::number(i) + " \"" + value + "\">\n";
    }
    QByteArray answer = SoapFixtures::answer(op, "<return>&e9;</return>", typeNs());
    const qsizetype afterDeclaration = answer.indexOf("?>") + 2;
    return answer.insert(afterDeclaration, "\n<!DOCTYPE SOAP-ENV:Envelope [\n" + dtd + "]>");
}

const QByteArray LargeLineOnTheWire = "&lt;annexe code=&quot;A12&quot;&gt;Hublot rectangulaire&lt;/annexe&gt;\n";
const QByteArray LargeLineInTheFile = "<annexe code=\"A12\">Hublot rectangulaire</annexe>\n";

// A well-formed answer of about `bytes` bytes whose result is LargeLineOnTheWire repeated, made while it is sent.
CannedReply::Streamed largeAnswer(const QByteArray &op, qint64 bytes)
{
    const QByteArray whole = SoapFixtures::answer(op, "<return xsi:type=\"xsd:string\">@</return>", typeNs());
    const qsizetype at = whole.indexOf('@');
    CannedReply::Streamed body;
    body.prefix = whole.left(at);
    body.filler = LargeLineOnTheWire;
    body.suffix = whole.mid(at + 1);
    body.fillerBytes = bytes - body.prefix.size() - body.suffix.size();
    body.fillerBytes -= body.fillerBytes % body.filler.size(); // whole lines only: the XML stays well-formed
    return body;
}

CannedReply faultyAnswer(Fault fault, const CapturedRequest &request)
{
    const QByteArray op = operationOf(request);
    CannedReply reply = goodAnswer(request);
    switch (fault) {
    case Fault::None:
        break;
    case Fault::CloseMidAnswer:
        reply.delivery = CannedReply::Delivery::CloseMidway;
        break;
    case Fault::ByteByByte:
        reply.delivery = CannedReply::Delivery::ByteByByte;
        break;
    case Fault::Http500Html:
        // A web server's own error page, not well-formed XML either (<br> stays open).
        reply = CannedReply::xml("<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head><body>"
                                 "<h1>Internal Server Error</h1><p>The server encountered an internal error.<br></p>"
                                 "</body></html>\n",
            500);
        reply.headers = {{"Content-Type", "text/html; charset=iso-8859-1"}};
        break;
    case Fault::NotSoap:
        reply = CannedReply::xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
                                 "<title>Actualit\xc3\xa9s</title><item><title>"
            + op + "</title></item></channel></rss>\n");
        break;
    case Fault::InvalidUtf8:
        // Latin-1 bytes in a document that says it is UTF-8: a lone continuation byte and a cut sequence.
        reply = CannedReply::xml(
            SoapFixtures::answer(op, "<return xsi:type=\"xsd:string\">cr\xe8me \x80 \xc3</return>", typeNs()));
        break;
    case Fault::Huge:
        reply.streamed = largeAnswer(op, HugeAnswerBytes);
        break;
    case Fault::EntityBomb:
        reply = CannedReply::xml(entityBomb(op));
        break;
    case Fault::Stall:
        reply.delivery = CannedReply::Delivery::Never;
        break;
    case Fault::HugeFaultString:
        reply = CannedReply::xml(SoapFixtures::envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                                                        "<faultstring>Panne "
                                         + QByteArray(5 * 1024 * 1024, 'x') + "</faultstring></SOAP-ENV:Fault>",
                                     typeNs()),
            500);
        break;
    case Fault::HugeReason:
        reply = CannedReply::xml("<html><body>Erreur</body></html>", 502);
        reply.reason = "Bad Gateway " + QByteArray(100 * 1024, 'r');
        reply.headers = {{"Content-Type", "text/html"}};
        break;
    }
    return reply;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Figures of /proc/self/status, in bytes.
qint64 statusBytes(const QByteArray &field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Sets the peak resident size back to the current one, so that the next reading is the peak of what follows.
bool resetPeakResident()
{
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

bool inCi()
{
    return !qEnvironmentVariableIsEmpty("CI");
}

// A small tmpfs mounted on a folder, detached when it goes. Only root may mount; a container may forbid it.
class TinyFileSystem
{
public:
    TinyFileSystem() = default;
    TinyFileSystem(const TinyFileSystem &) = delete;
    TinyFileSystem &operator=(const TinyFileSystem &) = delete;
    ~TinyFileSystem()
    {
        if (!m_point.isEmpty())
            ::umount2(QFile::encodeName(m_point).constData(), MNT_DETACH);
    }

    QString mount(const QString &point, int kibibytes)
    {
        if (::geteuid() != 0)
            return u"mounting needs root"_s;
        const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0755";
        if (::mount("tmpfs", QFile::encodeName(point).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
            != 0)
            return u"mount: "_s + QString::fromLocal8Bit(strerror(errno));
        m_point = point;
        return {};
    }

    QString remountReadOnly()
    {
        if (::mount(nullptr, QFile::encodeName(m_point).constData(), nullptr,
                MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr)
            != 0)
            return u"remount: "_s + QString::fromLocal8Bit(strerror(errno));
        return {};
    }

private:
    QString m_point;
};

// Bind mounts made for one case, detached in reverse order when it goes.
class BindMounts
{
public:
    BindMounts() = default;
    BindMounts(const BindMounts &) = delete;
    BindMounts &operator=(const BindMounts &) = delete;
    ~BindMounts()
    {
        for (auto it = m_points.crbegin(); it != m_points.crend(); ++it)
            ::umount2(QFile::encodeName(*it).constData(), MNT_DETACH);
    }

    // Empty on success, else why not.
    QString bind(const QString &from, const QString &onto, bool readOnly = false)
    {
        if (::geteuid() != 0)
            return u"mounting needs root"_s;
        const QByteArray target = QFile::encodeName(onto);
        if (::mount(QFile::encodeName(from).constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
            return u"bind mount: "_s + QString::fromLocal8Bit(strerror(errno));
        m_points.append(onto);
        if (readOnly && ::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return u"read-only remount: "_s + QString::fromLocal8Bit(strerror(errno));
        return {};
    }

private:
    QStringList m_points;
};

ino_t inodeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Writes until the file system has no room left; returns the errno of the refusal.
int fillUp(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return errno;
    const QByteArray block(4096, 'x');
    int error = 0;
    for (int i = 0; i < 256 && error == 0; ++i) { // 1 MiB at most, far beyond the tiny file system
        if (::write(fd, block.constData(), block.size()) != block.size())
            error = errno;
    }
    ::close(fd);
    return error;
}

// While alive, a file of this process may not grow beyond `bytes`: writes beyond fail with EFBIG, as on a
// volume whose quota is used up.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousSignal);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool active() const { return m_active; }

private:
    rlimit m_previous {};
    void (*m_previousSignal)(int) = nullptr;
    bool m_active = false;
};

} // namespace

class TestFaultInjection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<DialogFixture>();
        QVERIFY(m_fixture->isValid());
        m_server = std::make_unique<CapturingServer>();
        QVERIFY(m_server->port() != 0);
        m_idleLimit = std::chrono::seconds(120);
        // The dialog's own proxy, aimed at the test server, with the idle limit a row asks for.
        m_factory = std::make_unique<ScopedProxyFactory>([this](bool, const UnicodeString &, THTTPRIO *) {
            THTTPRIO *rio = THTTPRIO::createOwnedByReferences();
            rio->setIdleTimeout(m_idleLimit);
            return NS_quorvane_plinthor::MakeQuorvaneProxy(false, m_server->url(u"/ws"_s).toString(), rio);
        });
    }

    void cleanup()
    {
        m_factory.reset();
        m_fixture->cleanup();
        m_server.reset();
        m_fileSystem.reset();
        // A folder made read-only by its permission bits would stay behind.
        if (QFileInfo::exists(m_fixture->path(u"cible"_s)))
            QFile::setPermissions(m_fixture->path(u"cible"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_fixture.reset();
    }

    void platformFault_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<bool>("prepared"); // a hand-off file from an earlier run is there
        QTest::addColumn<QString>("error"); // a part of the error's text; empty when the quote gets written

        struct Row
        {
            const char *tag;
            Fault fault;
            QString error;
        };
        const Row rows[] = {
            {"close-mid-answer", Fault::CloseMidAnswer, u"L'échange avec le service web"_s},
            {"byte-by-byte", Fault::ByteByByte, QString()},
            {"http-500-html", Fault::Http500Html, u"a répondu par une erreur HTTP 500"_s},
            {"not-soap", Fault::NotSoap, u"n'est pas une enveloppe SOAP"_s},
            {"invalid-utf8", Fault::InvalidUtf8, u"n'est pas un document XML bien formé"_s},
            {"200-mb", Fault::Huge, u"trop volumineuse"_s},
            {"entity-bomb", Fault::EntityBomb, u"contient une DTD"_s},
            {"stall", Fault::Stall, u"ne répond plus"_s},
            {"5-mb-faultstring", Fault::HugeFaultString, u"Panne xxx"_s},
            {"100-kb-reason", Fault::HugeReason, u"erreur HTTP 502 (Bad Gateway rrr"_s},
        };
        // Two calls of the session start (the first and the last) and both calls of the retrieval.
        const QByteArray operations[] = {"authenticatePlinthor", "getUrlProject", "save", "getDataConfigurator"};
        // Every call meets both hand-off states across the faults.
        bool prepared = true;
        for (const Row &row : rows) {
            for (const QByteArray &op : operations) {
                QTest::addRow("%s/%s", row.tag, op.constData()) << row.fault << op << prepared << row.error;
                prepared = !prepared;
            }
            prepared = !prepared;
        }
    }

    void platformFault()
    {
        QFETCH(Fault, fault);
        QFETCH(QByteArray, operation);
        QFETCH(bool, prepared);
        QFETCH(QString, error);
        if (prepared)
            QVERIFY(TestFiles::write(m_fixture->handOff, Previous));
        const QByteArray before = prepared ? Previous : TestFiles::Absent;
        const bool atStart = operation != "save" && operation != "getDataConfigurator";
        if (fault == Fault::Stall) {
            m_idleLimit = ShortIdleLimit;
            // An idle limit that failed would hang the call: this deadline ends it with another message instead.
            m_server->closeConnectionsAfter(ShortIdleLimit + std::chrono::seconds(3));
        }
        m_server->setHandler([&](const CapturedRequest &request) {
            return operationOf(request) == operation ? faultyAnswer(fault, request) : goodAnswer(request);
        });

        const qint64 residentBefore = statusBytes("VmRSS");
        const bool peakReset = fault == Fault::Huge && resetPeakResident();
        QElapsedTimer clock;
        clock.start();

        start();
        if (atStart && !error.isEmpty()) {
            QTRY_COMPARE(m_fixture->messages.boxes.size(), 1);
            // Coming back to the window does not start the session again, nor show the error again.
            const qsizetype requests = m_server->requests().size();
            QEvent deactivate(QEvent::WindowDeactivate);
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(dialog(), &deactivate);
            QCoreApplication::sendEvent(dialog(), &activate);
            QCoreApplication::processEvents();
            QCOMPARE(m_server->requests().size(), requests);
        } else {
            QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
            dialog()->btnDevisRecuperer->click();
        }
        const qint64 elapsed = clock.elapsed();

        if (error.isEmpty()) {
            // The platform was slow, not wrong: the retrieval went through.
            QVERIFY2(m_fixture->messages.boxes.isEmpty(), qPrintable(m_fixture->messages.texts().join(u'\n')));
            QVERIFY(!dialog()->isVisible());
            QCOMPARE(TestFiles::read(m_fixture->handOff), QuoteInTheFile);
            return;
        }

        QCOMPARE(m_fixture->messages.boxes.size(), 1);
        const MessageCapture::Box box = m_fixture->messages.boxes.front();
        QCOMPARE(box.kind, Platform::MessageKind::Error);
        QVERIFY2(box.text.contains(error), qPrintable(box.text.left(2000)));
        // What the service sent is shown in part: a box of megabytes would freeze in its text layout.
        QVERIFY2(box.text.size() <= Platform::ShownTextLimit + 1, qPrintable(QString::number(box.text.size())));
        // The handler stopped at the faulty call: nothing was asked after it, nothing opened in the browser.
        QCOMPARE(operationOf(m_server->requests().constLast()), operation);
        if (atStart)
            QVERIFY(m_fixture->shell.urls.isEmpty());
        if (fault == Fault::Stall)
            QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
        if (fault == Fault::Huge) {
            const qint64 peak = statusBytes("VmHWM");
            qInfo(
                "200 MB answer at %s: %lld ms, %lld MiB sent by the server, resident %lld MiB before, peak %lld MiB%s",
                operation.constData(), elapsed, m_server->streamedBytesSent() >> 20, residentBefore >> 20, peak >> 20,
                peakReset ? "" : " (peak since the process started)");
            // The connector gave up reading long before the end.
            QVERIFY(m_server->streamedBytesSent() < HugeAnswerBytes);
            if (peakReset)
                QVERIFY2(peak - residentBefore < 400 * MiB, qPrintable(QString::number(peak >> 20)));
        }

        expectUsableAndUntouched(before);
    }

    // A quote far larger than any real one but under the transport's limit still reaches the host intact, at a
    // memory cost of a few times its size.
    void largeQuoteBelowTheLimit()
    {
        const qint64 size = 60 * MiB;
        m_server->setHandler([&](const CapturedRequest &request) {
            CannedReply reply = goodAnswer(request);
            if (operationOf(request) == "getDataConfigurator")
                reply.streamed = largeAnswer("getDataConfigurator", size);
            return reply;
        });
        const qint64 lines = largeAnswer("getDataConfigurator", size).fillerBytes / LargeLineOnTheWire.size();
        const qint64 residentBefore = statusBytes("VmRSS");
        const bool peakReset = resetPeakResident();
        start();
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
        dialog()->btnDevisRecuperer->click();
        const qint64 peak = statusBytes("VmHWM");
        QVERIFY2(m_fixture->messages.boxes.isEmpty(), qPrintable(m_fixture->messages.texts().join(u'\n')));
        QVERIFY(!dialog()->isVisible());

        QFile file(m_fixture->handOff);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.size(), lines * LargeLineInTheFile.size() + 2);
        QCOMPARE(file.read(LargeLineInTheFile.size()), LargeLineInTheFile);
        QVERIFY(file.seek(file.size() - LargeLineInTheFile.size() - 2));
        QCOMPARE(file.readAll(), LargeLineInTheFile + "\r\n");
        file.close();
        qInfo("60 MB answer written: resident %lld MiB before, peak %lld MiB%s", residentBefore >> 20, peak >> 20,
            peakReset ? "" : " (peak since the process started)");
        if (peakReset)
            QVERIFY2(peak - residentBefore < MemoryFactor * size, qPrintable(QString::number(peak >> 20)));
    }

    void handOffTargetFails_data()
    {
        QTest::addColumn<Target>("target");
        QTest::addColumn<bool>("prepared");
        QTest::newRow("read-only-folder/prepared") << Target::ReadOnlyFolder << true;
        QTest::newRow("read-only-folder/absent") << Target::ReadOnlyFolder << false;
        QTest::newRow("full-file-system/prepared") << Target::FullFileSystem << true;
        QTest::newRow("full-file-system/absent") << Target::FullFileSystem << false;
        QTest::newRow("file-size-limit/prepared") << Target::FileSizeLimit << true;
        QTest::newRow("file-size-limit/absent") << Target::FileSizeLimit << false;
    }

    void handOffTargetFails()
    {
        QFETCH(Target, target);
        QFETCH(bool, prepared);
        const QString folder = m_fixture->path(u"cible"_s);
        QVERIFY(QDir().mkpath(folder));
        m_fixture->handOff = folder + u"/devis.xml"_s;
        m_server->setHandler(goodAnswer);

        switch (target) {
        case Target::ReadOnlyFolder:
            if (::geteuid() == 0) {
                // Root writes through permission bits: only a read-only mount refuses it.
                m_fileSystem = std::make_unique<TinyFileSystem>();
                if (!mounted(m_fileSystem->mount(folder, 64)))
                    return;
                if (prepared)
                    QVERIFY(TestFiles::write(m_fixture->handOff, Previous));
                if (!mounted(m_fileSystem->remountReadOnly()))
                    return;
            } else {
                // The file read-only too, as on a read-only mount (a writable one is rewritten in place).
                if (prepared) {
                    QVERIFY(TestFiles::write(m_fixture->handOff, Previous));
                    QVERIFY(QFile::setPermissions(m_fixture->handOff, QFile::ReadOwner));
                }
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            }
            break;
        case Target::FullFileSystem:
            m_fileSystem = std::make_unique<TinyFileSystem>();
            if (!mounted(m_fileSystem->mount(folder, 64)))
                return;
            if (prepared)
                QVERIFY(TestFiles::write(m_fixture->handOff, Previous));
            QCOMPARE(fillUp(folder + u"/remplissage"_s), ENOSPC);
            break;
        case Target::FileSizeLimit:
            if (prepared)
                QVERIFY(TestFiles::write(m_fixture->handOff, Previous));
            break;
        }
        const QStringList entriesBefore = entriesOf(folder);
        const QByteArray before = prepared ? Previous : TestFiles::Absent;

        start();
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
        {
            // Smaller than the quote, so the write fails part-way through.
            std::unique_ptr<FileSizeLimit> limit;
            if (target == Target::FileSizeLimit) {
                limit = std::make_unique<FileSizeLimit>(16);
                QVERIFY(limit->active());
            }
            dialog()->btnDevisRecuperer->click();
        }

        QCOMPARE(m_fixture->messages.boxes.size(), 1);
        const MessageCapture::Box box = m_fixture->messages.boxes.front();
        QCOMPARE(box.kind, Platform::MessageKind::Error);
        QVERIFY2(box.text.startsWith(u"Impossible d'écrire le fichier « "_s + m_fixture->handOff + u" » : "_s),
            qPrintable(box.text));
        // No half-written temporary file is left beside the target either.
        QCOMPARE(entriesOf(folder), entriesBefore);
        QCOMPARE(operationOf(m_server->requests().constLast()), QByteArray("getDataConfigurator"));

        expectUsableAndUntouched(before);
    }

    void handOffTexts_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not-a-regular-file")
            << StringListTexts::notARegularFile()
            << u"ce n'est pas un fichier ordinaire (dossier, tube ou périphérique) : il n'est pas remplacé."_s;
        QTest::newRow("dangling-link") << StringListTexts::danglingLink()
                                       << u"c'est un lien symbolique vers un fichier qui n'existe pas."_s;
    }

    void handOffTexts()
    {
        QFETCH(QString, actual);
        QTEST(actual, "expected");
    }

    // The hand-off path names something other than a plain file in a folder that takes new files.
    void handOffPathKinds_data()
    {
        QTest::addColumn<PathKind>("kind");
        QTest::addColumn<bool>("written"); // else refused with a message
        // Replaced atomically: a new file takes the old one's place, and nothing else stays behind.
        QTest::newRow("file-in-writable-folder") << PathKind::FileInWritableFolder << true;
        QTest::newRow("writable-file-in-read-only-folder") << PathKind::WritableFileInReadOnlyFolder << true;
        QTest::newRow("pipe") << PathKind::Pipe << false;
        QTest::newRow("device") << PathKind::Device << false;
        QTest::newRow("link-to-file") << PathKind::LinkToFile << true;
        QTest::newRow("dangling-link") << PathKind::DanglingLink << false;
        QTest::newRow("link-to-device") << PathKind::LinkToDevice << false;
    }

    void handOffPathKinds()
    {
        QFETCH(PathKind, kind);
        QFETCH(bool, written);
        const QString folder = m_fixture->path(u"cible"_s);
        const QString elsewhere = m_fixture->path(u"ailleurs"_s);
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(elsewhere));
        const QString path = folder + u"/devis.xml"_s;
        QString fileWritten = path; // the file that takes the text, when it is written
        BindMounts mounts;
        switch (kind) {
        case PathKind::FileInWritableFolder:
            QVERIFY(TestFiles::write(path, Previous));
            break;
        case PathKind::WritableFileInReadOnlyFolder: {
            // The file is writable; the folder takes no new file (root ignores mode bits: a read-only bind mount of
            // the folder, then the file itself bound writable over its own place).
            const QString writable = elsewhere + u"/devis.xml"_s;
            QVERIFY(TestFiles::write(writable, Previous));
            QVERIFY(TestFiles::write(path, QByteArray()));
            if (::geteuid() == 0) {
                if (!mounted(mounts.bind(folder, folder, true)) || !mounted(mounts.bind(writable, path)))
                    return;
                fileWritten = writable;
            } else {
                QVERIFY(TestFiles::write(path, Previous));
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            }
            break;
        }
        case PathKind::Pipe:
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
            break;
        case PathKind::Device:
            // The null device bound over a file of the folder: what a device node there would be.
            QVERIFY(TestFiles::write(path, QByteArray()));
            if (!mounted(mounts.bind(u"/dev/null"_s, path)))
                return;
            break;
        case PathKind::LinkToFile:
            fileWritten = elsewhere + u"/vrai.xml"_s;
            QVERIFY(TestFiles::write(fileWritten, Previous + Previous));
            QVERIFY(QFile::link(u"../ailleurs/vrai.xml"_s, path));
            break;
        case PathKind::DanglingLink:
            QVERIFY(QFile::link(u"../ailleurs/absent.xml"_s, path));
            break;
        case PathKind::LinkToDevice:
            QVERIFY(QFile::link(u"/dev/null"_s, path));
            break;
        }
        const QStringList folderBefore = entriesOf(folder);
        const QStringList elsewhereBefore = entriesOf(elsewhere);
        const QFileInfo before(path);
        const ino_t inode = inodeOf(fileWritten);
        const bool nullWasDevice = !QFileInfo(u"/dev/null"_s).isFile();

        QString error;
        try {
            TStringList list;
            list.Add(u"<devis>cr\u00e8me</devis>"_s);
            list.SaveToFile(path);
        } catch (const Exception &e) {
            error = e.Message();
        }

        // No temporary file is left, and nothing appears in another folder.
        QCOMPARE(entriesOf(folder), folderBefore);
        QCOMPARE(entriesOf(elsewhere), elsewhereBefore);
        QCOMPARE(QFileInfo(path).isSymbolicLink(), before.isSymbolicLink());
        QCOMPARE(!QFileInfo(u"/dev/null"_s).isFile(), nullWasDevice);
        if (written) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(TestFiles::read(fileWritten), QByteArray("<devis>cr\xc3\xa8me</devis>\r\n"));
            // Written in place: the same file, not a new one put in its place.
            if (kind != PathKind::FileInWritableFolder)
                QCOMPARE(inodeOf(fileWritten), inode);
            return;
        }
        QVERIFY2(error.startsWith(u"Impossible d'écrire le fichier « "_s + path + u" » : "_s), qPrintable(error));
        const QString reason
            = kind == PathKind::DanglingLink ? StringListTexts::danglingLink() : StringListTexts::notARegularFile();
        QVERIFY2(error.endsWith(reason), qPrintable(error));
        QCOMPARE(QFileInfo(path).isFile(), false);
    }

private:
    // The demo account in creation mode; the proxy factory aims the dialog at the test server.
    void start() { m_fixture->start(ConfigBuilder().modeInsert("1").quote({}, {}).bytes()); }
    TFicheQuorvaneRecupDevis *dialog() const { return m_fixture->dialog(); }

    // False when the file system could not be prepared; the case is then failed (CI runs as root and can
    // mount) or skipped (elsewhere it cannot be made).
    bool mounted(const QString &problem)
    {
        if (problem.isEmpty())
            return true;
        if (inCi())
            QTest::qFail(qPrintable(u"cannot prepare the file system: "_s + problem), __FILE__, __LINE__);
        else
            QTest::qSkip(qPrintable(u"cannot prepare the file system: "_s + problem), __FILE__, __LINE__);
        return false;
    }

    // The dialog is still usable, the hand-off file still as it was, and cancelling still ends it.
    void expectUsableAndUntouched(const QByteArray &before)
    {
        QVERIFY(dialog()->isVisible());
        QVERIFY(dialog()->btnDevisRecuperer->isEnabled());
        QVERIFY(dialog()->btnAnnulerRecuperation->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(TestFiles::read(m_fixture->handOff), before);
        const qsizetype requests = m_server->requests().size();
        dialog()->btnAnnulerRecuperation->click();
        QVERIFY(!dialog()->isVisible());
        QCOMPARE(m_server->requests().size(), requests);
        QCOMPARE(m_fixture->messages.boxes.size(), 1);
        QCOMPARE(TestFiles::read(m_fixture->handOff), before);
    }

    std::unique_ptr<DialogFixture> m_fixture;
    std::unique_ptr<CapturingServer> m_server;
    std::unique_ptr<ScopedProxyFactory> m_factory;
    std::unique_ptr<TinyFileSystem> m_fileSystem;
    std::chrono::milliseconds m_idleLimit {};
};

QTEST_MAIN(TestFaultInjection)
#include "tst_faultinjection.moc"
