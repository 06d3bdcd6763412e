// Database URLs: what parses, what is refused with a clear reason, and what openDatabase does
// with URLs that parse but cannot be opened.
#include "database.h"
#include "dburl.h"
#include "testdb.h"

#include <QtTest>

using namespace suite::db;

class tst_DbUrl : public QObject {
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void refusesMalformed_data();
    void refusesMalformed();
    void displayHidesPassword();
    void tlsOptions_data();
    void tlsOptions();
    void openFailuresAreClear_data();
    void openFailuresAreClear();
    void connectionNameIsFreedAfterFailure();
    void duplicateConnectionNameIsRefused();
};

void tst_DbUrl::parses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("dbname");
    QTest::newRow("relative file") << "var/demo.db" << false << "var/demo.db"
                                   << "" << 5432 << ""
                                   << ""
                                   << "";
    QTest::newRow("absolute file, blanks trimmed") << "  /tmp/x y.db " << false << "/tmp/x y.db"
                                                   << "" << 5432 << ""
                                                   << ""
                                                   << "";
    QTest::newRow("sqlite scheme") << "sqlite:///srv/suite.db" << false << "/srv/suite.db"
                                   << "" << 5432 << ""
                                   << ""
                                   << "";
    QTest::newRow("full postgres") << "postgresql://suite:s3cr%40t@db.local:6543/receitas" << true << ""
                                   << "db.local" << 6543 << "suite"
                                   << "s3cr@t"
                                   << "receitas";
    QTest::newRow("default port") << "postgresql://postgres@127.0.0.1/postgres" << true << ""
                                  << "127.0.0.1" << 5432 << "postgres"
                                  << ""
                                  << "postgres";
    QTest::newRow("short scheme, upper case") << "POSTGRES://u@h:1/d" << true << ""
                                              << "h" << 1 << "u"
                                              << ""
                                              << "d";
}

void tst_DbUrl::parses()
{
    QFETCH(QString, text);
    QFETCH(bool, postgres);
    const DbUrl url = DbUrl::parse(text);
    QCOMPARE(url.dialect() == Dialect::PostgreSQL, postgres);
    if (!postgres) {
        QTEST(url.filePath(), "path");
        return;
    }
    QTEST(url.host(), "host");
    QTEST(url.port(), "port");
    QTEST(url.user(), "user");
    QTEST(url.password(), "password");
    QTEST(url.databaseName(), "dbname");
}

void tst_DbUrl::refusesMalformed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << ""
                           << "empty";
    QTest::newRow("blank") << "   "
                           << "empty";
    QTest::newRow("other scheme") << "mysql://u@h/d"
                                  << "unsupported scheme \"mysql\"";
    QTest::newRow("no user") << "postgresql://localhost:5432/db"
                             << "no user name";
    QTest::newRow("no host") << "postgresql://u@/db"
                             << "no host";
    QTest::newRow("no database") << "postgresql://u@h:5432"
                                 << "no database name";
    QTest::newRow("only slash") << "postgresql://u@h:5432/"
                                << "no database name";
    QTest::newRow("nested path") << "postgresql://u@h/a/b"
                                 << "must not contain";
    QTest::newRow("port not a number") << "postgresql://u@h:abc/db"
                                       << "invalid database URL";
    QTest::newRow("port zero") << "postgresql://u@h:0/db"
                               << "port must be 1 to 65535";
    QTest::newRow("misspelt option") << "postgresql://u@h/db?sslmod=require"
                                     << "unknown option \"sslmod\"";
    QTest::newRow("option of another client") << "postgresql://u@h/db?sslmode=require&sslcert=/c.crt"
                                              << "unknown option \"sslcert\"";
    QTest::newRow("sslmode not libpq's") << "postgresql://u@h/db?sslmode=on"
                                         << "sslmode \"on\" is not one of disable, allow, prefer, require";
    QTest::newRow("sslmode upper case") << "postgresql://u@h/db?sslmode=VERIFY-FULL"
                                        << "is not one of";
    QTest::newRow("sslmode empty") << "postgresql://u@h/db?sslmode="
                                   << "sslmode \"\" is not one of";
    QTest::newRow("sslmode twice") << "postgresql://u@h/db?sslmode=verify-full&sslmode=disable"
                                   << "sslmode given twice";
    QTest::newRow("CA file without sslmode") << "postgresql://u@h/db?sslrootcert=/ca.crt"
                                             << "sslrootcert needs sslmode=verify-full";
    QTest::newRow("CA file with a mode that falls back") << "postgresql://u@h/db?sslmode=prefer&sslrootcert=/ca.crt"
                                                         << "sslmode=prefer may connect without TLS";
    QTest::newRow("CA file empty") << "postgresql://u@h/db?sslmode=verify-full&sslrootcert="
                                   << "needs the path of a CA file";
    QTest::newRow("CA file with a semicolon") << "postgresql://u@h/db?sslmode=verify-full&sslrootcert=/a;b.crt"
                                              << "must not contain \";\"";
    QTest::newRow("fragment") << "postgresql://u@h/db?sslmode=require#x"
                              << "nothing may follow \"#\"";
    QTest::newRow("sqlite without path") << "sqlite://"
                                         << "no file path";
}

void tst_DbUrl::refusesMalformed()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    try {
        DbUrl::parse(text);
        QFAIL("malformed URL accepted");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(reason), e.what());
    }
}

void tst_DbUrl::displayHidesPassword()
{
    const QString shown = DbUrl::parse(QStringLiteral("postgresql://suite:topsecret@h:5/db")).display();
    QVERIFY2(!shown.contains(QLatin1String("topsecret")), qPrintable(shown));
    QVERIFY2(shown.contains(QLatin1String("suite")) && shown.contains(QLatin1String("h:5/db")), qPrintable(shown));
}

void tst_DbUrl::tlsOptions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sslmode");
    QTest::addColumn<QString>("rootcert");
    QTest::addColumn<QString>("display");
    QTest::newRow("verified, CA file shown, password not")
        << "postgresql://suite:pw@db.example:5432/suite?sslmode=verify-full&sslrootcert=/etc/suite/db-ca.crt"
        << "verify-full"
        << "/etc/suite/db-ca.crt"
        << "postgresql://suite:***@db.example:5432/suite?sslmode=verify-full&sslrootcert=/etc/suite/db-ca.crt";
    QTest::newRow("options in any order, path percent-encoded")
        << "postgresql://u@h/d?sslrootcert=/srv/my%20ca%26more.crt&sslmode=verify-ca"
        << "verify-ca"
        << "/srv/my ca&more.crt"
        << "postgresql://u@h:5432/d?sslmode=verify-ca&sslrootcert=/srv/my ca&more.crt";
    QTest::newRow("encrypted, not verified") << "postgresql://u@h/d?sslmode=require"
                                             << "require"
                                             << ""
                                             << "postgresql://u@h:5432/d?sslmode=require";
    QTest::newRow("plain text asked for") << "postgresql://u@h/d?sslmode=disable"
                                          << "disable"
                                          << ""
                                          << "postgresql://u@h:5432/d?sslmode=disable";
    QTest::newRow("none: libpq's default") << "postgresql://u@h/d"
                                           << ""
                                           << ""
                                           << "postgresql://u@h:5432/d";
    QTest::newRow("empty query") << "postgresql://u@h/d?"
                                 << ""
                                 << ""
                                 << "postgresql://u@h:5432/d";
}

void tst_DbUrl::tlsOptions()
{
    QFETCH(QString, text);
    const DbUrl url = DbUrl::parse(text);
    QTEST(url.sslModeName(), "sslmode");
    QTEST(url.sslRootCert(), "rootcert");
    QTEST(url.display(), "display");
}

void tst_DbUrl::openFailuresAreClear_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sqlite in a missing folder") << "/nonexistent-suite-dir/x/demo.db"
                                                << "cannot open /nonexistent-suite-dir/x/demo.db";
    // Port 1 on loopback: nothing listens there, the refusal is immediate.
    QTest::newRow("postgres server absent") << "postgresql://suite:pw@127.0.0.1:1/receitas"
                                            << "cannot open postgresql://suite:***@127.0.0.1:1/receitas";
    QTest::newRow("CA file missing") << "postgresql://suite:pw@127.0.0.1:1/receitas?sslmode=verify-full&"
                                        "sslrootcert=/nonexistent-suite-dir/ca.crt"
                                     << "cannot open postgresql://suite:***@127.0.0.1:1/receitas?sslmode=verify-full&"
                                        "sslrootcert=/nonexistent-suite-dir/ca.crt: the CA file "
                                        "/nonexistent-suite-dir/ca.crt does not exist";
}

void tst_DbUrl::openFailuresAreClear()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    const QString name = suite::test::TestDatabase::uniqueName(QStringLiteral("bad"));
    try {
        openDatabase(url, name);
        QFAIL("opening an unreachable database succeeded");
    } catch (const DbError& e) {
        QVERIFY2(e.message().startsWith(expected), e.what());
        QVERIFY2(!e.message().contains(QLatin1String(":pw@")), "the password leaked into the message");
    }
}

void tst_DbUrl::connectionNameIsFreedAfterFailure()
{
    QTemporaryDir dir;
    const QString name = suite::test::TestDatabase::uniqueName(QStringLiteral("retry"));
    QVERIFY_THROWS_EXCEPTION(DbError, openDatabase(dir.filePath(QStringLiteral("missing/x.db")), name));
    QVERIFY(!QSqlDatabase::contains(name));
    {
        QSqlDatabase db = openDatabase(dir.filePath(QStringLiteral("x.db")), name);
        QVERIFY(db.isOpen());
    }
    closeDatabase(name);
    QVERIFY(!QSqlDatabase::contains(name));
}

void tst_DbUrl::duplicateConnectionNameIsRefused()
{
    QTemporaryDir dir;
    const QString name = suite::test::TestDatabase::uniqueName(QStringLiteral("twice"));
    {
        QSqlDatabase first = openDatabase(dir.filePath(QStringLiteral("a.db")), name);
        try {
            openDatabase(dir.filePath(QStringLiteral("b.db")), name);
            QFAIL("a second connection took a name in use");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QLatin1String("already in use")), e.what());
        }
        QVERIFY(first.isOpen());
        QCOMPARE(first.databaseName(), dir.filePath(QStringLiteral("a.db")));
    }
    closeDatabase(name);
}

QTEST_GUILESS_MAIN(tst_DbUrl)
#include "tst_dburl.moc"
