// suite-server: creates the suite database and its signing key (init), serves the integration service over HTTP or
// HTTPS (serve), makes a new signing key (key) or a self-signed certificate for a trial (cert), or puts back what one
// integration run replaced (undo).
#include "configerror.h"
#include "heapreturn.h"
#include "httpserver.h"
#include "rewrite/integrationundo.h"
#include "selfsignedpair.h"
#include "serverconfig.h"
#include "signingkey.h"

#include <database.h>
#include <datasets.h>
#include <dburl.h>
#include <firststart.h>
#include <schema.h>
#include <sqlrunner.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <optional>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>

using namespace suite;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOtherSchema = 3;

const char* const kUsage =
    "usage:\n"
    "  suite-server init --database DB (--demo | --scale BRANCHES,DISHES,LINES) [--key-file KEY]\n"
    "  suite-server serve [--config FILE] --database DB [--listen HOST:PORT] [--key-file KEY]\n"
    "                     [--statement-timeout SECONDS] [--tls-cert PEM --tls-key PEM | --insecure-plain-http]\n"
    "                     [--init-if-absent]\n"
    "      (default 127.0.0.1:8211; port 0 = any free port; a look-up or log-in waits 15 s for the database;\n"
    "       HTTPS with the certificate and key given; plain HTTP only on loopback unless said insecure;\n"
    "       FILE gives these and more, see docs/server.ini.example; what the command line gives overrides it;\n"
    "       --init-if-absent: a SQLite database or key that is not there is made, without data, nothing replaced)\n"
    "  suite-server key (--key-file KEY | --database DB)   (a new signing key; ends every session)\n"
    "  suite-server cert --host NAME [--tls-cert PEM --tls-key PEM]   (a self-signed pair for a trial of HTTPS;\n"
    "      by default NAME.crt and NAME.key here; clients take NAME.crt as their CA file)\n"
    "  suite-server undo --database DB --run N   (restores the recipes run N replaced)\n"
    "  suite-server check --database DB   (exit 0: schema of this build; 3: made by another build)\n"
    "  suite-server upgrade --database DB   (brings an older schema to this build's, keeping its data)\n"
    "DB is a SQLite file path or postgresql://user[:password]@host:port/dbname\n"
    "KEY is the file of the key that signs the tokens, readable by the server's user only: by default DB.key\n"
    "beside a SQLite file; a PostgreSQL database needs it named, the same file for all its servers\n";

struct CommandLine {
    QString command;
    QString database;
    bool demo = false;
    std::optional<provision::Scale> scale;
    qint64 run = 0;
    QString keyFile;
    QString tlsCertificate;
    QString tlsKey;
    QString certificateHost;
    QString configFile;
    bool initIfAbsent = false;
    server::ServeSettings serve; // what the command line gives of serve's settings
};

// Parses the arguments or says what is wrong with them.
std::optional<CommandLine> parse(const QStringList& args, QString& error)
{
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("DB"), QStringLiteral("DB"));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("demo data"));
    const QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("benchmark data"), QStringLiteral("SIZE"));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("address"), QStringLiteral("HOST:PORT"));
    const QCommandLineOption run(QStringLiteral("run"), QStringLiteral("run number"), QStringLiteral("N"));
    const QCommandLineOption keyFile(QStringLiteral("key-file"), QStringLiteral("signing key"), QStringLiteral("KEY"));
    const QCommandLineOption statementTimeout(QStringLiteral("statement-timeout"),
                                              QStringLiteral("longest wait of a look-up for the database"),
                                              QStringLiteral("SECONDS"));
    const QCommandLineOption tlsCert(QStringLiteral("tls-cert"), QStringLiteral("PEM certificate chain"),
                                     QStringLiteral("PEM"));
    const QCommandLineOption tlsKey(QStringLiteral("tls-key"), QStringLiteral("PEM private key"), QStringLiteral("PEM"));
    const QCommandLineOption insecure(QStringLiteral("insecure-plain-http"),
                                      QStringLiteral("plain HTTP on an address other machines reach"));
    const QCommandLineOption certHost(QStringLiteral("host"), QStringLiteral("the server's name or address"),
                                      QStringLiteral("NAME"));
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("configuration file"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption initIfAbsent(QStringLiteral("init-if-absent"),
                                          QStringLiteral("make a missing SQLite database and key, without data"));
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({database, demo, scale, listen, run, keyFile, statementTimeout, tlsCert, tlsKey, insecure,
                       certHost, config, initIfAbsent});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("init, serve, key, cert, undo, check or upgrade"));
    if (!parser.parse(args)) {
        error = parser.errorText();
        return std::nullopt;
    }

    CommandLine cl;
    const QStringList commands{QStringLiteral("init"), QStringLiteral("serve"), QStringLiteral("key"),
                               QStringLiteral("cert"), QStringLiteral("undo"), QStringLiteral("check"),
                               QStringLiteral("upgrade")};
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1 || !commands.contains(positional.first())) {
        error = positional.size() > 1
                    ? QStringLiteral("one command at a time, not \"%1\"").arg(positional.join(QLatin1Char(' ')))
                    : QStringLiteral("a command is required: init, serve, key, cert, undo, check or upgrade");
        return std::nullopt;
    }
    cl.command = positional.first();

    // Each command takes its own options only.
    const QList<std::pair<const QCommandLineOption*, QStringList>> owners{
        {&demo, {QStringLiteral("init")}},
        {&scale, {QStringLiteral("init")}},
        {&listen, {QStringLiteral("serve")}},
        {&statementTimeout, {QStringLiteral("serve")}},
        {&tlsCert, {QStringLiteral("serve"), QStringLiteral("cert")}},
        {&tlsKey, {QStringLiteral("serve"), QStringLiteral("cert")}},
        {&certHost, {QStringLiteral("cert")}},
        {&insecure, {QStringLiteral("serve")}},
        {&config, {QStringLiteral("serve")}},
        {&initIfAbsent, {QStringLiteral("serve")}},
        {&run, {QStringLiteral("undo")}},
        {&keyFile, {QStringLiteral("init"), QStringLiteral("serve"), QStringLiteral("key")}}};
    for (const auto& [option, takers] : owners) {
        if (parser.isSet(*option) && !takers.contains(cl.command)) {
            error = QStringLiteral("unknown option for %1: --%2").arg(cl.command, option->names().first());
            return std::nullopt;
        }
    }

    if (cl.command == QLatin1String("serve")) {
        // Named as the file's keys; checked together with the file's in serve().
        cl.configFile = parser.value(config);
        cl.initIfAbsent = parser.isSet(initIfAbsent);
        for (const QCommandLineOption* option :
             {&database, &listen, &keyFile, &statementTimeout, &tlsCert, &tlsKey, &insecure}) {
            if (!parser.isSet(*option))
                continue;
            const QString value = option->valueName().isEmpty() ? QStringLiteral("true") : parser.value(*option);
            try {
                cl.serve.assign(QStringLiteral("server"), option->names().first(), value);
            } catch (const server::ConfigError& e) {
                error = QStringLiteral("--") + e.message();
                return std::nullopt;
            }
        }
        return cl;
    }

    cl.database = parser.value(database);
    cl.keyFile = parser.value(keyFile);
    cl.tlsCertificate = parser.value(tlsCert);
    cl.tlsKey = parser.value(tlsKey);
    if (cl.command == QLatin1String("cert")) {
        cl.certificateHost = parser.value(certHost).trimmed();
        if (cl.certificateHost.isEmpty()) {
            error = QStringLiteral("cert wants --host NAME, the name or address the clients connect to");
            return std::nullopt;
        }
        if (cl.tlsCertificate.isEmpty())
            cl.tlsCertificate = cl.certificateHost + QStringLiteral(".crt");
        if (cl.tlsKey.isEmpty())
            cl.tlsKey = cl.certificateHost + QStringLiteral(".key");
        return cl;
    }
    if (cl.command == QLatin1String("key") && cl.keyFile.isEmpty() == cl.database.isEmpty()) {
        error = QStringLiteral("key wants --key-file KEY, or --database DB for the key beside a SQLite file");
        return std::nullopt;
    }
    if (cl.database.isEmpty() && cl.command != QLatin1String("key")) {
        error = QStringLiteral("--database is required");
        return std::nullopt;
    }
    if (cl.keyFile.isEmpty() && cl.command != QLatin1String("undo") && cl.command != QLatin1String("check") &&
        cl.command != QLatin1String("upgrade")) {
        try {
            cl.keyFile = server::defaultKeyPath(cl.database);
        } catch (const db::DbError& e) {
            error = e.message();
            return std::nullopt;
        }
        if (cl.keyFile.isEmpty()) {
            error = QStringLiteral("a PostgreSQL database needs --key-file KEY: the file of the key that signs the "
                                   "tokens, the same for all its servers");
            return std::nullopt;
        }
    }
    cl.demo = parser.isSet(demo);
    if (parser.isSet(scale)) {
        cl.scale = provision::Scale::parse(parser.value(scale));
        if (!cl.scale) {
            error = QStringLiteral("--scale wants three numbers BRANCHES,DISHES,LINES, not \"%1\"")
                        .arg(parser.value(scale));
            return std::nullopt;
        }
    }
    if (parser.isSet(run)) {
        bool ok = false;
        cl.run = parser.value(run).toLongLong(&ok);
        if (!ok || cl.run <= 0) {
            error = QStringLiteral("--run wants a run number (INTGCENTRAL.NRINTG), not \"%1\"").arg(parser.value(run));
            return std::nullopt;
        }
    }
    if (cl.command == QLatin1String("undo") && cl.run == 0) {
        error = QStringLiteral("undo wants --run N");
        return std::nullopt;
    }
    if (cl.command == QLatin1String("init") && cl.demo == cl.scale.has_value()) {
        error = QStringLiteral("init wants exactly one of --demo and --scale");
        return std::nullopt;
    }
    return cl;
}

qint64 countRows(const QSqlDatabase& db, const char* table)
{
    return db::SqlRunner(db).number(QStringLiteral("counting the rows of %1").arg(QLatin1String(table)),
                                    QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
}

int init(const CommandLine& cl)
{
    // A key already there is kept (other databases' servers may share it), but only a sound one.
    const bool keyExists = QFile::exists(cl.keyFile);
    if (keyExists)
        server::readSigningKey(cl.keyFile);
    const QString name = QStringLiteral("suite-server-init");
    {
        QSqlDatabase db = db::openDatabase(cl.database, name);
        provision::createSchema(db);
        if (cl.demo)
            provision::loadDemo(db);
        else
            provision::loadScale(db, *cl.scale);
        std::fprintf(stdout,
                     "created %s data in %s: %lld branches, %lld dishes, %lld local recipe lines, "
                     "%lld per-service recipe lines, %lld operators\n",
                     cl.demo ? "demo" : "benchmark", qPrintable(cl.database), countRows(db, "FILIAL"),
                     countRows(db, "PRATO"), countRows(db, "RECEITA"), countRows(db, "RECEITASERV"),
                     countRows(db, "OPERADOR"));
    }
    db::closeDatabase(name);
    if (!keyExists)
        server::createSigningKey(cl.keyFile);
    std::fprintf(stdout, "%s the signing key in %s\n", keyExists ? "kept" : "created", qPrintable(cl.keyFile));
    return kExitOk;
}

int key(const CommandLine& cl)
{
    server::createSigningKey(cl.keyFile);
    std::fprintf(stdout, "created the signing key in %s: sessions signed with another key end\n",
                 qPrintable(cl.keyFile));
    return kExitOk;
}

// Empty when the database holds the schema this build serves; else what to do about it.
QString schemaProblem(const QString& database)
{
    if (!database.startsWith(QLatin1String("postgresql://")) && !QFileInfo::exists(database))
        return QStringLiteral("there is no database at %1: create it with \"suite-server init\"").arg(database);
    const QString name = QStringLiteral("suite-server-check");
    int version = 0;
    {
        QSqlDatabase db = db::openDatabase(database, name);
        version = provision::schemaVersion(db);
    }
    db::closeDatabase(name);
    if (version == provision::kSchemaVersion)
        return {};
    if (version >= provision::kOldestUpgradable && version < provision::kSchemaVersion)
        return QStringLiteral("%1 holds schema version %2, and this build serves version %3: bring it up to date, "
                              "its data kept, with \"suite-server upgrade --database %1\"")
            .arg(database)
            .arg(version)
            .arg(provision::kSchemaVersion);
    return QStringLiteral("%1 holds %2, and this build serves schema version %3: create the database again with "
                          "\"suite-server init\" (keep the old one if its data matters)")
        .arg(database, version == 0 ? QStringLiteral("no schema, or one older than recorded versions")
                                    : QStringLiteral("schema version %1").arg(version))
        .arg(provision::kSchemaVersion);
}

int check(const CommandLine& cl)
{
    const QString problem = schemaProblem(cl.database);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "suite-server: %s\n", qPrintable(problem));
        return kExitOtherSchema;
    }
    std::fprintf(stdout, "%s: schema version %d\n", qPrintable(cl.database), provision::kSchemaVersion);
    return kExitOk;
}

int upgrade(const CommandLine& cl)
{
    if (!cl.database.startsWith(QLatin1String("postgresql://")) && !QFileInfo::exists(cl.database)) {
        std::fprintf(stderr, "suite-server: there is no database at %s\n", qPrintable(cl.database));
        return kExitFailure;
    }
    const QString name = QStringLiteral("suite-server-upgrade");
    int found = 0;
    QString refused;
    {
        // A database that cannot be opened fails as any command's would (exit 1); one that cannot be upgraded is
        // another schema (exit 3).
        QSqlDatabase db = db::openDatabase(cl.database, name);
        try {
            found = provision::upgradeSchema(db);
        } catch (const db::DbError& e) {
            refused = e.message();
        }
    }
    db::closeDatabase(name);
    if (!refused.isEmpty()) {
        std::fprintf(stderr, "suite-server: %s\n", qPrintable(refused));
        return kExitOtherSchema;
    }
    std::fprintf(stdout, "%s: schema version %d%s\n", qPrintable(cl.database), provision::kSchemaVersion,
                 found == provision::kSchemaVersion ? " already" : qPrintable(QStringLiteral(" (was %1)").arg(found)));
    return kExitOk;
}

int undo(const CommandLine& cl)
{
    const QString name = QStringLiteral("suite-server-undo");
    server::IntegrationUndo::Outcome outcome;
    {
        QSqlDatabase db = db::openDatabase(cl.database, name);
        // The administrator's command, recorded as such in the history.
        outcome = server::IntegrationUndo(db, QStringLiteral("suite-server")).undo(cl.run);
    }
    db::closeDatabase(name);
    std::fprintf(stdout, "run %lld undone: %d recipes put back as they were (recorded as run %lld)\n", cl.run,
                 outcome.recipes, outcome.undoRun);
    return kExitOk;
}

// A SQLite file others may read gives away the operators' password hashes. Said, not refused as an open key is:
// a trial installation may share it on purpose, and the hashes are slow to attack, while a key forges at once.
void warnIfOthersMayRead(const QString& database)
{
    const db::DbUrl url = db::DbUrl::parse(database);
    struct stat info {};
    if (url.dialect() != db::Dialect::SQLite || ::stat(QFile::encodeName(url.filePath()).constData(), &info) != 0 ||
        (info.st_mode & 044) == 0)
        return;
    std::fprintf(stderr,
                 "suite-server: warning: other users may read the database %s (mode %04o), and with it the "
                 "operators' password hashes: make it private with chmod 600 %s\n",
                 qPrintable(database), unsigned(info.st_mode & 0777), qPrintable(database));
}

// A service's first start (serve --init-if-absent): only a SQLite installation is made here. A PostgreSQL database is
// its administrator's to create, and its key is shared by every server of it: one server making its own would split
// the sessions.
void initIfAbsent(const server::ServerOptions& options)
{
    const db::DbUrl url = db::DbUrl::parse(options.databaseUrl);
    if (url.dialect() != db::Dialect::SQLite)
        return;
    if (provision::createDatabaseIfAbsent(url.filePath()))
        std::fprintf(stderr, "created the database %s (schema only, no data)\n", qPrintable(url.filePath()));
    const QString key = options.keyFile.isEmpty() ? server::defaultKeyPath(options.databaseUrl) : options.keyFile;
    if (!QFile::exists(key)) {
        server::createSigningKey(key);
        std::fprintf(stderr, "created the signing key %s\n", qPrintable(key));
    }
}

int cert(const CommandLine& cl)
{
    server::makeSelfSignedPair(cl.certificateHost, cl.tlsCertificate, cl.tlsKey);
    std::fprintf(stdout,
                 "certificate %s and key %s made for %s (self-signed, 365 days): serve with --tls-cert %s --tls-key "
                 "%s; clients trust it with their CA file set to %s\n",
                 qPrintable(cl.tlsCertificate), qPrintable(cl.tlsKey), qPrintable(cl.certificateHost),
                 qPrintable(cl.tlsCertificate), qPrintable(cl.tlsKey), qPrintable(cl.tlsCertificate));
    return kExitOk;
}

int serve(const CommandLine& cl)
{
    const server::ServeSettings settings = server::ServeSettings::merged(
        cl.configFile.isEmpty() ? server::ServeSettings{} : server::ServerConfig::read(cl.configFile), cl.serve);
    const server::ServerOptions options = settings.serverOptions();
    if (const QString rules = settings.loggingRules(); !rules.isEmpty())
        QLoggingCategory::setFilterRules(rules);
    if (cl.initIfAbsent)
        initIfAbsent(options);

    // Statements written for this schema would fail on another one half-way through a run.
    const QString problem = schemaProblem(options.databaseUrl);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "suite-server: %s\n", qPrintable(problem));
        return kExitOtherSchema;
    }
    warnIfOthersMayRead(options.databaseUrl);

    // Signals go to one waiting thread, which stops the server; workers never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1); // used only to wake the waiter when serving ends by itself
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    server::HeapReturn::mapLargeBlocks();
    server::HttpServer http(options);
    const int port = http.bind();

    std::thread waiter([&http, &stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (signal != SIGUSR1)
            std::fprintf(stderr, "stopping on signal %d\n", signal);
        http.stop();
    });

    std::fprintf(stderr, "listening on %s://%s:%d\n", options.usesTls() ? "https" : "http", qPrintable(options.host),
                 port);
    std::fflush(stderr);
    http.serve();

    // The server also ends when listening fails; wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGUSR1);
    waiter.join();
    return kExitOk;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<CommandLine> cl = parse(QCoreApplication::arguments(), error);
    if (!cl) {
        std::fprintf(stderr, "suite-server: %s\n%s", qPrintable(error), kUsage);
        return kExitUsage;
    }
    try {
        if (cl->command == QLatin1String("init"))
            return init(*cl);
        if (cl->command == QLatin1String("check"))
            return check(*cl);
        if (cl->command == QLatin1String("upgrade"))
            return upgrade(*cl);
        if (cl->command == QLatin1String("key"))
            return key(*cl);
        if (cl->command == QLatin1String("cert"))
            return cert(*cl);
        return cl->command == QLatin1String("undo") ? undo(*cl) : serve(*cl);
    } catch (const server::ConfigError& e) {
        // A file's refusal points at its line; one of the command line's wants the usage beside it.
        std::fprintf(stderr, "suite-server: %s\n%s", e.what(), e.file().isEmpty() ? kUsage : "");
        return kExitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "suite-server: %s\n", e.what());
        return kExitFailure;
    }
}
