// HTTPS from the kit's client to a real TLS server (OpenSSL's own s_server) whose certificates the server's
// makeSelfSignedPair made: verified against the CA file an installation names, refused with its cause otherwise.
#include "certificaterefusal.h"
#include "errors.h"
#include "netconnection.h"
#include "servertrust.h"

#include <selfsignedpair.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace mrv;
using suite::server::CertificateValidity;

Q_DECLARE_METATYPE(CertificateValidity)

namespace {

// `openssl s_server` on a loopback port it chooses. Its -www mode answers GET only, so it runs as a relay: each
// request it prints is answered, through its input, with one log-in answer.
class TlsServer {
public:
    ~TlsServer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    QString start(const QString& certificate, const QString& key)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { answerRequests(); });
        m_process.start(QStringLiteral("openssl"),
                        {"s_server", "-accept", "127.0.0.1:0", "-cert", certificate, "-key", key, "-naccept", "1"});
        if (!m_process.waitForStarted())
            return m_process.errorString();
        static const QRegularExpression accepted(QStringLiteral("ACCEPT 127\\.0\\.0\\.1:(\\d+)"));
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            m_process.waitForReadyRead(100);
            m_output += m_process.readAllStandardOutput();
            const QRegularExpressionMatch match = accepted.match(QString::fromLatin1(m_output));
            if (match.hasMatch()) {
                m_port = match.captured(1).toInt();
                m_output.clear();
                return {};
            }
            if (m_process.state() != QProcess::Running)
                break;
        }
        return QStringLiteral("s_server did not listen: %1 %2")
            .arg(QString::fromLocal8Bit(m_output), QString::fromLocal8Bit(m_process.readAllStandardError()));
    }

    int port() const { return m_port; }

private:
    void answerRequests()
    {
        m_output += m_process.readAllStandardOutput();
        const qsizetype request = m_output.indexOf("POST /");
        if (request < 0 || m_output.indexOf("\r\n\r\n", request) < 0)
            return;
        m_output.clear();
        const QByteArray body = R"({"token":"t0k3n","operator":"demo","name":"Demo"})";
        m_process.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    QProcess m_process;
    QByteArray m_output;
    int m_port = 0;
};

QString day(const QDateTime& moment)
{
    return moment.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

class tst_HttpsClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void verifiesTheServer_data();
    void verifiesTheServer();
    void namesOtherRefusals_data();
    void namesOtherRefusals();
    void refusesUnusableCaFile_data();
    void refusesUnusableCaFile();

private:
    QTemporaryDir m_dir;
    int m_pairs = 0;
};

void tst_HttpsClient::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        QSKIP("the openssl tool is not installed");
    QVERIFY(m_dir.isValid());
}

void tst_HttpsClient::cleanupTestCase()
{
    setServerCaFile({});
}

void tst_HttpsClient::verifiesTheServer_data()
{
    QTest::addColumn<QString>("certifiedHost");
    QTest::addColumn<CertificateValidity>("validity");
    QTest::addColumn<bool>("trustTheCertificate");
    QTest::addColumn<QString>("askedHost");
    QTest::addColumn<QString>("refusal"); // empty: the answer comes back

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const CertificateValidity current = CertificateValidity::fromNow();
    const CertificateValidity expired{now.addDays(-30), now.addDays(-2)};
    const CertificateValidity future{now.addDays(3), now.addDays(30)};
    const QString refused = QStringLiteral("Certificado do servidor de aplicação não reconhecido: ");

    QTest::newRow("its CA file vouches for it") << "localhost" << current << true << "localhost" << QString();
    QTest::newRow("an IP address, certified as one") << "127.0.0.1" << current << true << "127.0.0.1" << QString();
    QTest::newRow("self-signed, only the system's store")
        << "localhost" << current << false << "localhost" << refused + "emitido por uma autoridade desconhecida.";
    QTest::newRow("another host's certificate") << "elsewhere.invalid" << current << true << "localhost"
                                                << refused + "o certificado não é do endereço localhost.";
    QTest::newRow("expired") << "localhost" << expired << true << "localhost"
                             << refused + "certificado expirado em " + day(expired.notAfter) + ".";
    QTest::newRow("not valid yet") << "localhost" << future << true << "localhost"
                                   << refused + "certificado válido somente a partir de " + day(future.notBefore) + ".";
}

void tst_HttpsClient::verifiesTheServer()
{
    QFETCH(QString, certifiedHost);
    QFETCH(CertificateValidity, validity);
    QFETCH(bool, trustTheCertificate);
    QFETCH(QString, askedHost);
    QFETCH(QString, refusal);

    const QString certificate = m_dir.filePath(QStringLiteral("cert%1.pem").arg(m_pairs));
    const QString key = m_dir.filePath(QStringLiteral("key%1.pem").arg(m_pairs++));
    suite::server::makeSelfSignedPair(certifiedHost, certificate, key, validity);
    TlsServer server;
    const QString why = server.start(certificate, key);
    QVERIFY2(why.isEmpty(), qPrintable(why));

    setServerCaFile(trustTheCertificate ? certificate : QString());
    const QString url = QStringLiteral("https://") + askedHost;
    try {
        const LoginResult result = TNetConnection::login(url, server.port(), "demo", "demo");
        QVERIFY2(refusal.isEmpty(), "a certificate that should fail was accepted");
        QCOMPARE(result.token, QString("t0k3n"));
    } catch (const ServerError& e) {
        QCOMPARE(e.message(), refusal);
        QCOMPARE(e.status(), 0);
    }
}

// Refusals no real server above brings about: the same words for every way the issuer is not found, Qt's own
// text for the rest, and a date left out rather than made up.
void tst_HttpsClient::namesOtherRefusals_data()
{
    QTest::addColumn<QList<QSslError>>("errors");
    QTest::addColumn<QString>("message");

    const QString refused = QStringLiteral("Certificado do servidor de aplicação não reconhecido: ");
    const QSslError revoked(QSslError::CertificateRevoked);
    QTest::newRow("issuer missing from the chain")
        << QList<QSslError>{QSslError(QSslError::UnableToGetLocalIssuerCertificate),
                            QSslError(QSslError::UnableToVerifyFirstCertificate)}
        << refused + "emitido por uma autoridade desconhecida.";
    QTest::newRow("revoked: Qt's text") << QList<QSslError>{revoked}
                                        << refused + "falha na verificação (" + revoked.errorString() + ").";
    QTest::newRow("expired, no certificate to date it")
        << QList<QSslError>{QSslError(QSslError::CertificateExpired)} << refused + "certificado expirado.";
    QTest::newRow("two causes, both said")
        << QList<QSslError>{QSslError(QSslError::SelfSignedCertificate), QSslError(QSslError::HostNameMismatch)}
        << refused + "emitido por uma autoridade desconhecida; o certificado não é do endereço app.example.";
}

void tst_HttpsClient::namesOtherRefusals()
{
    QFETCH(QList<QSslError>, errors);
    QFETCH(QString, message);
    QCOMPARE(Internal::certificateRefusal(errors, "app.example"), message);
}

void tst_HttpsClient::refusesUnusableCaFile_data()
{
    QTest::addColumn<QByteArray>("content"); // empty with noFile: the file is not there
    QTest::addColumn<bool>("noFile");
    QTest::addColumn<QString>("says");

    QTest::newRow("missing") << QByteArray() << true << "ilegível";
    QTest::newRow("empty") << QByteArray() << false << "sem certificado PEM";
    QTest::newRow("a key, no certificate")
        << QByteArray("-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg\n-----END PRIVATE "
                      "KEY-----\n")
        << false << "sem certificado PEM";
}

void tst_HttpsClient::refusesUnusableCaFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, noFile);
    QFETCH(QString, says);

    const QString path = m_dir.filePath(QStringLiteral("ca-%1.pem").arg(QTest::currentDataTag()));
    if (!noFile) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    try {
        setServerCaFile(path);
        QFAIL("an unusable CA file was taken");
    } catch (const CaFileError& e) {
        QVERIFY2(e.message().contains(path) && e.message().contains(says), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(tst_HttpsClient)
#include "tst_httpsclient.moc"
