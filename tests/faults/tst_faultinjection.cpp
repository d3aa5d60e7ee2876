// ConfigurateurZembrel tests: the dialog against a platform that misbehaves, and a hand-off target that cannot
// be written. Every fault leaves the dialog usable and the hand-off file as it was.
// SPDX-License-Identifier: MIT
#include "QuorvaneContract.h"
#include "dialog/FicheTexts.h"
#include "dialog/UnitFicheQuorvane.h"
#include "platform/core/BlockingWait.h"
#include "platform/core/BoundedText.h"
#include "platform/core/StringList.h"
#include "tests/faults/FaultyFileSystem.h"
#include "tests/faults/LargeQuote.h"
#include "tests/faults/ThinDisk.h"
#include "tests/support/CapturingServer.h"
#include "tests/support/ConfigBuilder.h"
#include "tests/support/DialogFixture.h"
#include "tests/support/MissingTool.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/ScopedProxyFactory.h"
#include "tests/support/SoapFixtures.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WidgetTestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/inotify.h>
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
    LinkToFileInReadOnlyFolder, // the link's target cannot be replaced: its folder takes no new file
    HardLinkedFile, // a second name in another folder
};

// What stands at the hand-off path on a disk that fails.
enum class Standing {
    Absent,
    File,
    LinkToFile,
    HardLinkedFile,
};

// What a failed write leaves.
enum class Left {
    AsItWas, // never touched, or put back and synced
    Damaged, // said so in the message
};

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(PathKind)
Q_DECLARE_METATYPE(Standing)
Q_DECLARE_METATYPE(Left)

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

// Whether anything wrote into a file (a write, a truncation, an allocation) while it lived.
class ModifyWatch
{
public:
    explicit ModifyWatch(const QString &path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_MODIFY);
    }
    ~ModifyWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ModifyWatch(const ModifyWatch &) = delete;
    ModifyWatch &operator=(const ModifyWatch &) = delete;

    bool watching() const { return m_watch >= 0; }
    bool modified() const
    {
        alignas(inotify_event) char events[4096];
        return ::read(m_fd, events, sizeof events) > 0;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
};

// A quote of about `bytes` bytes: a declaration, then lines of options.
QString quoteOf(qint64 bytes)
{
    const QString line = u"<option code=\"A12\">Hublot cr\u00e8me</option>\n"_s;
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<devis>\n"_s + line.repeated(bytes / line.toUtf8().size())
        + u"</devis>"_s;
}

// The message of what SaveToFile raised, empty when it went through; `aborted` tells a silent stop.
QString saveQuote(const QString &path, const QString &quote, bool *aborted = nullptr)
{
    if (aborted)
        *aborted = false;
    try {
        TStringList list;
        list.Add(quote);
        list.SaveToFile(path);
    } catch (const EAbort &) {
        if (aborted)
            *aborted = true;
        return u"<stopped>"_s;
    } catch (const Exception &e) {
        return e.Message();
    }
    return {};
}

// Whether this process has a file open in `folder`: the hand-off write has begun.
bool fileOpenIn(const QString &folder)
{
    const QByteArray prefix = QFile::encodeName(QFileInfo(folder).canonicalFilePath()) + '/';
    for (const QString &fd : QDir(u"/proc/self/fd"_s).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length
            = ::readlink(QFile::encodeName(u"/proc/self/fd/"_s + fd).constData(), target, sizeof target - 1);
        if (length > 0 && QByteArray(target, length).startsWith(prefix))
            return true;
    }
    return false;
}

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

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
        for (const QString &folder : {u"cible"_s, u"ailleurs"_s}) {
            if (QFileInfo::exists(m_fixture->path(folder)))
                QFile::setPermissions(m_fixture->path(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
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

        const qint64 residentBefore = PeakMemory::statusBytes("VmRSS").value_or(-1);
        const bool peakReset = fault == Fault::Huge && PeakMemory::reset();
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
            const qint64 peak = PeakMemory::statusBytes("VmHWM").value_or(-1);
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
        const qint64 residentBefore = PeakMemory::statusBytes("VmRSS").value_or(-1);
        const bool peakReset = PeakMemory::reset();
        start();
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
        dialog()->btnDevisRecuperer->click();
        const qint64 peak = PeakMemory::statusBytes("VmHWM").value_or(-1);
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
        QTest::addColumn<int>("reason"); // the system's error, whose text the message ends with
        // Root writes through permission bits: its read-only folder is a read-only mount.
        const int readOnly = ::geteuid() == 0 ? EROFS : EACCES;
        QTest::newRow("read-only-folder/prepared") << Target::ReadOnlyFolder << true << readOnly;
        QTest::newRow("read-only-folder/absent") << Target::ReadOnlyFolder << false << readOnly;
        QTest::newRow("full-file-system/prepared") << Target::FullFileSystem << true << ENOSPC;
        QTest::newRow("full-file-system/absent") << Target::FullFileSystem << false << ENOSPC;
        QTest::newRow("file-size-limit/prepared") << Target::FileSizeLimit << true << EFBIG;
        QTest::newRow("file-size-limit/absent") << Target::FileSizeLimit << false << EFBIG;
    }

    void handOffTargetFails()
    {
        QFETCH(Target, target);
        QFETCH(bool, prepared);
        QFETCH(int, reason);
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
        QVERIFY2(box.text.startsWith(u"Impossible d'écrire le fichier « "_s + m_fixture->handOff + u" » : "_s),
            qPrintable(box.text));
        // The system's own reason, whichever step failed, then the reference the platform saved the quote under.
        QVERIFY2(box.text.endsWith(qt_error_string(reason) + FicheTexts::savedUnder(u"DEV-7"_s)), qPrintable(box.text));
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
            << HandOffTexts::notARegularFile()
            << u"ce n'est pas un fichier ordinaire (dossier, tube ou périphérique) : il n'est pas remplacé."_s;
        QTest::newRow("dangling-link") << HandOffTexts::danglingLink()
                                       << u"c'est un lien symbolique vers un fichier qui n'existe pas."_s;
        QTest::newRow("sync-failed") << HandOffTexts::syncFailed(u"Erreur d'entrée/sortie"_s)
                                     << u"l'enregistrement sur le disque a échoué : Erreur d'entrée/sortie"_s;
        QTest::newRow("damaged") << HandOffTexts::damaged(u"la raison"_s, u"l'autre raison"_s)
                                 << u"la raison ; son ancien contenu n'a pas pu être remis (l'autre raison) : le "
                                    "fichier est endommagé et ne doit pas être lu."_s;
        QTest::newRow("held-by-another-program")
            << HandOffTexts::heldByAnotherProgram()
            << u"il est ouvert dans un autre programme, qui empêche de l'écrire. Fermez-le dans ce programme, puis "
               "cliquez de nouveau sur « Récupérer le devis » : le devis y sera écrit."_s;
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
        QTest::addColumn<bool>("inPlace"); // the same file rewritten, else a new one put in its place
        QTest::newRow("file-in-writable-folder") << PathKind::FileInWritableFolder << true << false;
        QTest::newRow("writable-file-in-read-only-folder") << PathKind::WritableFileInReadOnlyFolder << true << true;
        QTest::newRow("pipe") << PathKind::Pipe << false << false;
        QTest::newRow("device") << PathKind::Device << false << false;
        // The link stays a link, and the file it names is replaced atomically beside itself.
        QTest::newRow("link-to-file") << PathKind::LinkToFile << true << false;
        QTest::newRow("dangling-link") << PathKind::DanglingLink << false << false;
        QTest::newRow("link-to-device") << PathKind::LinkToDevice << false << false;
        QTest::newRow("link-to-file-in-read-only-folder") << PathKind::LinkToFileInReadOnlyFolder << true << true;
        // A file of two names keeps both: a new file would take the place of one of them only.
        QTest::newRow("hard-linked-file") << PathKind::HardLinkedFile << true << true;
    }

    void handOffPathKinds()
    {
        QFETCH(PathKind, kind);
        QFETCH(bool, written);
        QFETCH(bool, inPlace);
        const QString folder = m_fixture->path(u"cible"_s);
        const QString elsewhere = m_fixture->path(u"ailleurs"_s);
        const QString path = folder + u"/devis.xml"_s;
        BindMounts mounts;
        QString fileWritten; // the file that takes the text, when it is written
        if (!preparePathKind(kind, m_fixture->path({}), mounts, Previous, &fileWritten))
            return;
        if (written)
            QVERIFY(QFile::setPermissions(fileWritten, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QStringList folderBefore = entriesOf(folder);
        const QStringList elsewhereBefore = entriesOf(elsewhere);
        const QFileInfo before(path);
        const ino_t inode = inodeOf(fileWritten);
        const mode_t mode = modeOf(fileWritten);
        const bool nullWasDevice = !QFileInfo(u"/dev/null"_s).isFile();

        const QString error = saveQuote(path, u"<devis>cr\u00e8me</devis>"_s);

        // No temporary file is left, and nothing appears in another folder.
        QCOMPARE(entriesOf(folder), folderBefore);
        QCOMPARE(entriesOf(elsewhere), elsewhereBefore);
        QCOMPARE(QFileInfo(path).isSymbolicLink(), before.isSymbolicLink());
        QCOMPARE(!QFileInfo(u"/dev/null"_s).isFile(), nullWasDevice);
        if (written) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            const QByteArray quote = "<devis>cr\xc3\xa8me</devis>\r\n";
            QCOMPARE(TestFiles::read(fileWritten), quote);
            QCOMPARE(TestFiles::read(path), quote);
            // Either the same file, rewritten, or a new one that took its place and its permissions.
            QCOMPARE(inodeOf(fileWritten) == inode, inPlace);
            QCOMPARE(modeOf(fileWritten), mode);
            if (kind == PathKind::HardLinkedFile) {
                QCOMPARE(TestFiles::read(elsewhere + u"/autre-nom.xml"_s), quote);
                QCOMPARE(inodeOf(elsewhere + u"/autre-nom.xml"_s), inode);
            }
            return;
        }
        QVERIFY2(error.startsWith(u"Impossible d'écrire le fichier « "_s + path + u" » : "_s), qPrintable(error));
        const QString reason
            = kind == PathKind::DanglingLink ? HandOffTexts::danglingLink() : HandOffTexts::notARegularFile();
        QVERIFY2(error.endsWith(reason), qPrintable(error));
        QCOMPARE(QFileInfo(path).isFile(), false);
    }

    // A quote three times the size of the disk: refused before the old bytes are touched, whichever way the file
    // is written, with the system's reason.
    void handOffOnFullDisk_data()
    {
        QTest::addColumn<PathKind>("kind");
        QTest::newRow("file-in-writable-folder") << PathKind::FileInWritableFolder;
        QTest::newRow("writable-file-in-read-only-folder") << PathKind::WritableFileInReadOnlyFolder;
        QTest::newRow("link-to-file") << PathKind::LinkToFile;
        QTest::newRow("link-to-file-in-read-only-folder") << PathKind::LinkToFileInReadOnlyFolder;
        QTest::newRow("hard-linked-file") << PathKind::HardLinkedFile;
    }

    void handOffOnFullDisk()
    {
        QFETCH(PathKind, kind);
        const QString root = m_fixture->path(u"disque"_s);
        QVERIFY(QDir().mkpath(root));
        m_fileSystem = std::make_unique<TinyFileSystem>();
        if (!mounted(m_fileSystem->mount(root, 1024)))
            return;
        BindMounts mounts;
        QString fileWritten;
        if (!preparePathKind(kind, root, mounts, Previous, &fileWritten))
            return;
        const QString path = root + u"/cible/devis.xml"_s;
        const QStringList folderBefore = entriesOf(root + u"/cible"_s);
        const ino_t inode = inodeOf(fileWritten);
        const QString quote = quoteOf(3 * 1000 * 1000);
        const ModifyWatch watch(fileWritten);
        QVERIFY(watch.watching());

        const QString error = saveQuote(path, quote);

        QCOMPARE(error, HandOffTexts::cannotWrite(path, qt_error_string(ENOSPC)));
        QCOMPARE(TestFiles::read(path), Previous);
        QCOMPARE(inodeOf(fileWritten), inode);
        // Not a byte was written into it: nothing had to be put back.
        QVERIFY(!watch.modified());
        QCOMPARE(entriesOf(root + u"/cible"_s), folderBefore);
    }

    // A disk whose Nth write or whose sync fails: the file is as it was, or the message says it is damaged.
    void handOffOnFailingDisk_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<Standing>("standing");
        QTest::addColumn<Left>("left");
        QTest::addColumn<QString>("reason"); // what the message says after the file's name

        const QString io = qt_error_string(EIO);
        const QString space = qt_error_string(ENOSPC);
        const QStringList ioOnThirdWrite {u"--write-fails=3:EIO"_s};
        const QStringList ioOnSync {u"--sync-fails=EIO"_s};
        // In place: the old bytes are put back and synced.
        QTest::newRow("eio-on-third-write/hard-linked-file")
            << ioOnThirdWrite << Standing::HardLinkedFile << Left::AsItWas << io;
        QTest::newRow("enospc-on-third-write/hard-linked-file")
            << QStringList {u"--write-fails=3:ENOSPC"_s} << Standing::HardLinkedFile << Left::AsItWas << space;
        // Atomically: the new file never takes the old one's place.
        QTest::newRow("eio-from-third-write/file")
            << QStringList {u"--writes-fail-from=3:EIO"_s} << Standing::File << Left::AsItWas << io;
        QTest::newRow("eio-on-sync/file")
            << ioOnSync << Standing::File << Left::AsItWas << HandOffTexts::syncFailed(io);
        QTest::newRow("enospc-on-sync/absent") << QStringList {u"--sync-fails=ENOSPC"_s} << Standing::Absent
                                               << Left::AsItWas << HandOffTexts::syncFailed(space);
        QTest::newRow("eio-on-sync/link-to-file")
            << ioOnSync << Standing::LinkToFile << Left::AsItWas << HandOffTexts::syncFailed(io);
        // In place, and the sync of the old bytes put back fails as well.
        QTest::newRow("eio-on-sync/hard-linked-file")
            << ioOnSync << Standing::HardLinkedFile << Left::Damaged
            << HandOffTexts::damaged(HandOffTexts::syncFailed(io), HandOffTexts::syncFailed(io));
    }

    void handOffOnFailingDisk()
    {
        QFETCH(QStringList, faults);
        QFETCH(Standing, standing);
        QFETCH(Left, left);
        QFETCH(QString, reason);
        // The files are laid in the backing folder, which holds the truth, before the faults are in the way.
        const QString backing = m_fixture->path(u"fond"_s);
        const QString root = m_fixture->path(u"disque"_s);
        QVERIFY(QDir().mkpath(backing + u"/cible"_s) && QDir().mkpath(backing + u"/ailleurs"_s));
        QVERIFY(QDir().mkpath(root));
        const QString inCible = u"/cible/devis.xml"_s;
        const QString secondName = u"/ailleurs/autre-nom.xml"_s;
        const QString target = u"/ailleurs/vrai.xml"_s;
        switch (standing) {
        case Standing::Absent:
            break;
        case Standing::File:
            QVERIFY(TestFiles::write(backing + inCible, Previous));
            break;
        case Standing::LinkToFile:
            QVERIFY(TestFiles::write(backing + target, Previous));
            QVERIFY(QFile::link(u"../ailleurs/vrai.xml"_s, backing + inCible));
            break;
        case Standing::HardLinkedFile:
            QVERIFY(TestFiles::write(backing + inCible, Previous));
            QCOMPARE(::link(QFile::encodeName(backing + inCible).constData(),
                         QFile::encodeName(backing + secondName).constData()),
                0);
            break;
        }
        const QByteArray before = standing == Standing::Absent ? TestFiles::Absent : Previous;
        const QStringList cibleBefore = entriesOf(backing + u"/cible"_s);
        const QStringList ailleursBefore = entriesOf(backing + u"/ailleurs"_s);
        FaultyFileSystem disk;
        if (!mounted(disk.mount(backing, root, faults)))
            return;
        const QString path = root + inCible;

        const QString error = saveQuote(path, quoteOf(3 * 1000 * 1000));

        QCOMPARE(error, HandOffTexts::cannotWrite(path, reason));
        if (left == Left::Damaged)
            return;
        QCOMPARE(TestFiles::read(backing + inCible), before);
        QCOMPARE(TestFiles::read(path), before);
        if (standing == Standing::HardLinkedFile) {
            QCOMPARE(TestFiles::read(backing + secondName), before);
            QCOMPARE(inodeOf(backing + secondName), inodeOf(backing + inCible));
        }
        QCOMPARE(QFileInfo(backing + inCible).isSymbolicLink(), standing == Standing::LinkToFile);
        QCOMPARE(entriesOf(backing + u"/cible"_s), cibleBefore);
        QCOMPARE(entriesOf(backing + u"/ailleurs"_s), ailleursBefore);
    }

    // A disk that takes the data into its cache and fails when it goes to the device: the sync says so, and the
    // new file never takes the old one's place.
    void handOffOnThinDisk_data()
    {
        QTest::addColumn<bool>("prepared");
        QTest::newRow("prepared") << true;
        QTest::newRow("absent") << false;
    }

    void handOffOnThinDisk()
    {
        QFETCH(bool, prepared);
        const QString work = m_fixture->path(u"image"_s);
        const QString root = m_fixture->path(u"disque"_s);
        QVERIFY(QDir().mkpath(work) && QDir().mkpath(root));
        ThinDisk disk;
        if (!mounted(disk.mount(work, root)))
            return;
        const QString folder = root + u"/cible"_s;
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u"/devis.xml"_s;
        if (prepared)
            QVERIFY(TestFiles::write(path, Previous));
        ::sync();
        const QByteArray before = prepared ? Previous : TestFiles::Absent;
        const QStringList entriesBefore = entriesOf(folder);

        const QString error = saveQuote(path, quoteOf(3 * 1000 * 1000));

        QCOMPARE(error, HandOffTexts::cannotWrite(path, HandOffTexts::syncFailed(qt_error_string(ENOSPC))));
        QCOMPARE(TestFiles::read(path), before);
        // What the disk itself holds.
        QVERIFY(mounted(disk.remount()));
        QCOMPARE(TestFiles::read(path), before);
        QCOMPARE(entriesOf(folder), entriesBefore);
    }

    // A writer killed at thirty moments of a 50 MB write: each time the file is the old one or the new quote,
    // whole. Only the ways that replace a file atomically can promise it.
    void handOffKilled_data()
    {
        QTest::addColumn<Standing>("standing");
        QTest::newRow("file") << Standing::File;
        QTest::newRow("absent") << Standing::Absent;
        QTest::newRow("link-to-file") << Standing::LinkToFile;
    }

    void handOffKilled()
    {
        QFETCH(Standing, standing);
        const QString folder = m_fixture->path(u"cible"_s);
        const QString elsewhere = m_fixture->path(u"ailleurs"_s);
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(elsewhere));
        const QString path = folder + u"/devis.xml"_s;
        const QString real = standing == Standing::LinkToFile ? elsewhere + u"/vrai.xml"_s : path;
        if (standing == Standing::LinkToFile)
            QVERIFY(QFile::link(u"../ailleurs/vrai.xml"_s, path));
        const QByteArray before = standing == Standing::Absent ? TestFiles::Absent : Previous;
        const auto reset = [&] {
            if (standing == Standing::Absent)
                return QFile::remove(real) || !QFileInfo::exists(real);
            return TestFiles::write(real, Previous);
        };
        const QString writer = QCoreApplication::applicationDirPath() + u"/zembrel_handoff_writer"_s;
        const QByteArray quote = LargeQuote::fileBytes();

        // Once to the end: how many steps the write has.
        QVERIFY(reset());
        QProcess whole;
        whole.start(writer, {path});
        QVERIFY(whole.waitForFinished(120000));
        const QList<QByteArray> said = whole.readAllStandardOutput().split('\n');
        QCOMPARE(whole.exitCode(), 0);
        QVERIFY(said.contains("written"));
        QCOMPARE(TestFiles::read(path), quote);
        const int steps = said.at(said.indexOf("written") - 1).toInt();
        QVERIFY2(steps >= 30, qPrintable(QString::number(steps)));

        int old = 0;
        int complete = 0;
        for (int kill = 1; kill <= 30; ++kill) {
            QVERIFY(reset());
            const int at = kill * steps / 30;
            QProcess process;
            process.start(writer, {path});
            QVERIFY(process.waitForStarted());
            // Killed as soon as it says it reached step `at`: somewhere in what follows.
            QByteArray output;
            int reached = -1;
            while (reached < at && process.state() == QProcess::Running) {
                process.waitForReadyRead(60000);
                output += process.readAllStandardOutput();
                const QList<QByteArray> lines = output.split('\n');
                if (lines.size() >= 2)
                    reached = lines.at(lines.size() - 2).toInt();
            }
            ::kill(pid_t(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);

            const QByteArray now = TestFiles::read(path);
            QVERIFY2(now == before || now == quote,
                qPrintable(u"killed after step %1 of %2: %3 bytes"_s.arg(at).arg(steps).arg(now.size())));
            ++(now == before ? old : complete);
            QCOMPARE(QFileInfo(path).isSymbolicLink(), standing == Standing::LinkToFile);
        }
        qInfo("%d steps; killed 30 times: %d times the old file, %d times the new quote", steps, old, complete);
    }

    // The write asked to stop at its first, middle or last step: it stops, and the file is as it was.
    void handOffStopped_data()
    {
        QTest::addColumn<PathKind>("kind");
        QTest::addColumn<int>("eighths"); // when the check answers no: this many eighths of the steps done
        const std::pair<const char *, PathKind> kinds[] = {
            {"file-in-writable-folder", PathKind::FileInWritableFolder},
            {"writable-file-in-read-only-folder", PathKind::WritableFileInReadOnlyFolder},
            {"link-to-file", PathKind::LinkToFile},
            {"link-to-file-in-read-only-folder", PathKind::LinkToFileInReadOnlyFolder},
            {"hard-linked-file", PathKind::HardLinkedFile},
        };
        for (const auto &[tag, kind] : kinds) {
            QTest::addRow("%s/first-step", tag) << kind << 0;
            QTest::addRow("%s/middle", tag) << kind << 4;
            QTest::addRow("%s/last-step", tag) << kind << 8;
        }
    }

    void handOffStopped()
    {
        QFETCH(PathKind, kind);
        QFETCH(int, eighths);
        const QString path = m_fixture->path(u"cible/devis.xml"_s);
        BindMounts mounts;
        QString fileWritten;
        if (!preparePathKind(kind, m_fixture->path({}), mounts, Previous, &fileWritten))
            return;
        const QString quote = quoteOf(3 * 1000 * 1000);
        const QStringList cibleBefore = entriesOf(m_fixture->path(u"cible"_s));
        const QStringList ailleursBefore = entriesOf(m_fixture->path(u"ailleurs"_s));
        // Once to the end, counting the steps; then the old bytes back.
        int steps = 0;
        Platform::WorkCheck previous = Platform::setWorkCheck([&steps] { return ++steps > 0; });
        QString error = saveQuote(path, quote);
        Platform::setWorkCheck(std::move(previous));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(steps >= 8);
        QVERIFY(TestFiles::write(fileWritten, Previous));
        const ino_t inode = inodeOf(fileWritten);

        const int stopAt = std::max(1, steps * eighths / 8);
        int asked = 0;
        previous = Platform::setWorkCheck([&] { return ++asked < stopAt; });
        bool stopped = false;
        error = saveQuote(path, quote, &stopped);
        Platform::setWorkCheck(std::move(previous));

        QVERIFY2(stopped, qPrintable(error));
        QCOMPARE(asked, stopAt);
        QCOMPARE(TestFiles::read(path), Previous);
        QCOMPARE(inodeOf(fileWritten), inode);
        QCOMPARE(entriesOf(m_fixture->path(u"cible"_s)), cibleBefore);
        QCOMPARE(entriesOf(m_fixture->path(u"ailleurs"_s)), ailleursBefore);
    }

    // The user leaves while a 50 MB quote is being written: the write stops, the file is as it was, and the
    // connector ends without a message.
    void leaveDuringTheWrite_data()
    {
        QTest::addColumn<Standing>("standing");
        QTest::newRow("file") << Standing::File;
        QTest::newRow("absent") << Standing::Absent;
        QTest::newRow("hard-linked-file") << Standing::HardLinkedFile;
    }

    void leaveDuringTheWrite()
    {
        QFETCH(Standing, standing);
        const QString folder = m_fixture->path(u"cible"_s);
        QVERIFY(QDir().mkpath(folder));
        m_fixture->handOff = folder + u"/devis.xml"_s;
        const QString secondName = m_fixture->path(u"autre-nom.xml"_s);
        if (standing != Standing::Absent)
            QVERIFY(TestFiles::write(m_fixture->handOff, Previous));
        if (standing == Standing::HardLinkedFile)
            QCOMPARE(
                ::link(QFile::encodeName(m_fixture->handOff).constData(), QFile::encodeName(secondName).constData()),
                0);
        const QByteArray before = standing == Standing::Absent ? TestFiles::Absent : Previous;
        const QStringList entriesBefore = entriesOf(folder);
        m_server->setHandler([&](const CapturedRequest &request) {
            CannedReply reply = goodAnswer(request);
            if (operationOf(request) == "getDataConfigurator")
                reply.streamed = largeAnswer("getDataConfigurator", 50 * MiB);
            return reply;
        });
        start();
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);

        // Whatever the write lets through between its steps runs this: once the hand-off file is open, the user
        // clicks « Annuler ».
        QElapsedTimer sinceLeaving;
        QTimer user;
        user.setInterval(1);
        connect(&user, &QTimer::timeout, this, [&] {
            if (sinceLeaving.isValid() || !fileOpenIn(folder))
                return;
            sinceLeaving.start();
            QTest::mouseClick(dialog()->btnAnnulerRecuperation, Qt::LeftButton);
        });
        user.start();
        dialog()->btnDevisRecuperer->click();
        const qint64 afterLeaving = sinceLeaving.isValid() ? sinceLeaving.elapsed() : -1;
        user.stop();

        QVERIFY2(sinceLeaving.isValid(), "the write let no input through");
        qInfo("50 MB quote: the write ended %lld ms after « Annuler »", afterLeaving);
        QVERIFY2(m_fixture->messages.boxes.isEmpty(), qPrintable(m_fixture->messages.texts().join(u'\n')));
        QVERIFY(!dialog()->isVisible());
        QCOMPARE(TestFiles::read(m_fixture->handOff), before);
        if (standing == Standing::HardLinkedFile) {
            QCOMPARE(TestFiles::read(secondName), before);
            QCOMPARE(inodeOf(secondName), inodeOf(m_fixture->handOff));
        }
        QCOMPARE(entriesOf(folder), entriesBefore);
        QVERIFY(!fileOpenIn(folder));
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
        if (MissingTool::failsTheRun())
            QTest::qFail(qPrintable(u"cannot prepare the file system: "_s + problem), __FILE__, __LINE__);
        else
            QTest::qSkip(qPrintable(u"cannot prepare the file system: "_s + problem), __FILE__, __LINE__);
        return false;
    }

    // Lays out what `kind` stands for under `root`: the hand-off path cible/devis.xml, with `previous` in the
    // file it names, in `fileWritten`. False when the case was failed or skipped meanwhile.
    bool preparePathKind(
        PathKind kind, const QString &root, BindMounts &mounts, const QByteArray &previous, QString *fileWritten)
    {
        const QString folder = root + u"/cible"_s;
        const QString elsewhere = root + u"/ailleurs"_s;
        const QString other = root + u"/autre"_s;
        const QString path = folder + u"/devis.xml"_s;
        *fileWritten = path;
        const auto failed = [](const char *what) {
            QTest::qFail(what, __FILE__, __LINE__);
            return false;
        };
        if (!QDir().mkpath(folder) || !QDir().mkpath(elsewhere) || !QDir().mkpath(other))
            return failed("folders");
        // A folder that takes no new file, around a file that stays writable (root ignores mode bits: a read-only
        // bind mount of the folder, then the file itself bound writable over its own place).
        const auto readOnlyFolderAround = [&](const QString &inFolder, const QString &file) {
            const QString writable = other + u'/' + QFileInfo(file).fileName();
            if (!TestFiles::write(writable, previous) || !TestFiles::write(file, QByteArray()))
                return failed("files");
            if (::geteuid() == 0) {
                if (!mounted(mounts.bind(inFolder, inFolder, true)) || !mounted(mounts.bind(writable, file)))
                    return false;
                *fileWritten = writable;
                return true;
            }
            if (!TestFiles::write(file, previous)
                || !QFile::setPermissions(inFolder, QFile::ReadOwner | QFile::ExeOwner))
                return failed("permissions");
            *fileWritten = file;
            return true;
        };
        switch (kind) {
        case PathKind::FileInWritableFolder:
            return TestFiles::write(path, previous) || failed("file");
        case PathKind::WritableFileInReadOnlyFolder:
            return readOnlyFolderAround(folder, path);
        case PathKind::Pipe:
            return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0 || failed("mkfifo");
        case PathKind::Device:
            // The null device bound over a file of the folder: what a device node there would be.
            if (!TestFiles::write(path, QByteArray()))
                return failed("file");
            return mounted(mounts.bind(u"/dev/null"_s, path));
        case PathKind::LinkToFile:
            *fileWritten = elsewhere + u"/vrai.xml"_s;
            return (TestFiles::write(*fileWritten, previous) && QFile::link(u"../ailleurs/vrai.xml"_s, path))
                || failed("link");
        case PathKind::DanglingLink:
            return QFile::link(u"../ailleurs/absent.xml"_s, path) || failed("link");
        case PathKind::LinkToDevice:
            return QFile::link(u"/dev/null"_s, path) || failed("link");
        case PathKind::LinkToFileInReadOnlyFolder:
            if (!QFile::link(u"../ailleurs/vrai.xml"_s, path))
                return failed("link");
            return readOnlyFolderAround(elsewhere, elsewhere + u"/vrai.xml"_s);
        case PathKind::HardLinkedFile:
            if (!TestFiles::write(path, previous))
                return failed("file");
            return ::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(elsewhere + u"/autre-nom.xml"_s).constData())
                == 0
                || failed("link");
        }
        return failed("kind");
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

ZEMBREL_WIDGET_TEST_MAIN(TestFaultInjection)
#include "tst_faultinjection.moc"
