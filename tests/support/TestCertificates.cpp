// ConfigurateurZembrel tests: a certificate authority of the test's own and the server certificates it signs.
// SPDX-License-Identifier: MIT
#include "tests/support/TestCertificates.h"

#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

// P-256 keys take milliseconds to make, where RSA keys of a useful size take a good part of a second each.
const QStringList NewKey {u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};
// Validity in days, for the authority and the certificates it signs alike.
const QString Days = u"2"_s;

// Gives the first certificate of the file, or a null one when the file is missing or holds none,
// so callers test isNull().
QSslCertificate certificateIn(const QString &path)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    return certificates.isEmpty() ? QSslCertificate() : certificates.constFirst();
}

} // namespace

QString TestCertificates::openssl()
{
    return QStandardPaths::findExecutable(u"openssl"_s);
}

// Leaves ca.key and ca.pem in the folder, which must exist already and stay for as long as issue()
// is called, since each signing reads both. The authority is set only once its file has been read
// back, and isValid() rests on that.
TestCertificates::TestCertificates(const QString &folder)
    : m_folder(folder)
{
    if (openssl().isEmpty()) {
        m_error = u"no openssl command on this system"_s;
        return;
    }
    const QStringList arguments = QStringList {u"req"_s, u"-x509"_s, u"-new"_s} + NewKey
        + QStringList {u"-keyout"_s, u"ca.key"_s, u"-out"_s, u"ca.pem"_s, u"-days"_s, Days, u"-subj"_s,
            u"/O=Zembrel tests/CN=Autorite de test"_s, u"-addext"_s, u"basicConstraints=critical,CA:TRUE"_s,
            u"-addext"_s, u"keyUsage=critical,keyCertSign,cRLSign"_s};
    if (run(arguments))
        m_authority = certificateIn(QDir(m_folder).filePath(u"ca.pem"_s));
    // A message from run() is kept; this one is for a command that succeeded without leaving a
    // readable file.
    if (m_authority.isNull() && m_error.isEmpty())
        m_error = u"openssl made no readable authority"_s;
}

std::optional<TestCertificates::Issued> TestCertificates::issue(
    const QString &tag, const QString &commonName, const QStringList &alternativeNames)
{
    if (!isValid())
        return std::nullopt;
    const QDir folder(m_folder);
    QString subject = u"/O=Zembrel tests"_s;
    if (!commonName.isEmpty())
        subject += u"/CN="_s + commonName;
    // The extensions go in at signing, through a file, because openssl x509 -req does not take
    // them over from the request by default. These three lines are written for each certificate;
    // an empty list of names leaves out subjectAltName alone.
    QByteArray extensions = "basicConstraints=critical,CA:FALSE\n"
                            "keyUsage=critical,digitalSignature,keyEncipherment\n"
                            "extendedKeyUsage=serverAuth\n";
    if (!alternativeNames.isEmpty())
        extensions += "subjectAltName=" + alternativeNames.join(u',').toUtf8() + '\n';
    if (!TestFiles::write(folder.filePath(tag + u".ext"_s), extensions)) {
        m_error = u"cannot write the extensions of "_s + tag;
        return std::nullopt;
    }
    const QStringList request = QStringList {u"req"_s, u"-new"_s} + NewKey
        + QStringList {u"-keyout"_s, tag + u".key"_s, u"-out"_s, tag + u".csr"_s, u"-subj"_s, subject};
    // The shift clears the top bit, so the serial stays positive: all 64 bits set become
    // 0x7fffffffffffffff. A random number tells the certificates apart without a serial file in
    // the folder.
    const QString serial = u"0x"_s + QString::number(QRandomGenerator::global()->generate64() >> 1, 16);
    const QStringList signing {u"x509"_s, u"-req"_s, u"-in"_s, tag + u".csr"_s, u"-CA"_s, u"ca.pem"_s, u"-CAkey"_s,
        u"ca.key"_s, u"-set_serial"_s, serial, u"-days"_s, Days, u"-extfile"_s, tag + u".ext"_s, u"-out"_s,
        tag + u".pem"_s};
    // The order matters: the request writes the key and the .csr file that the signing reads, and
    // a failed request stops before it.
    if (!run(request) || !run(signing))
        return std::nullopt;

    Issued issued;
    issued.certificate = certificateIn(folder.filePath(tag + u".pem"_s));
    QFile keyFile(folder.filePath(tag + u".key"_s));
    if (keyFile.open(QIODevice::ReadOnly))
        issued.key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    if (issued.certificate.isNull() || issued.key.isNull()) {
        m_error = u"openssl made no readable certificate or key for "_s + tag;
        return std::nullopt;
    }
    return issued;
}

bool TestCertificates::run(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(openssl(), arguments);
    if (!process.waitForStarted() || !process.waitForFinished(60000)) {
        // The reason is taken before kill(), which would replace it with that of a crash. The wait
        // after it lets the process end before its QProcess is destroyed.
        m_error = u"openssl %1: %2"_s.arg(arguments.constFirst(), process.errorString());
        process.kill();
        process.waitForFinished();
        return false;
    }
    // An exit code means something only after a normal exit, so both are checked. The channels are
    // merged, so the message holds what openssl wrote to its error output.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = u"openssl %1 failed: %2"_s.arg(arguments.join(u' '), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}
