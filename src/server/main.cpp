// suite-server: creates the suite database (init), serves the integration service over HTTP (serve) or puts
// back what one integration run replaced (undo).
#include "httpserver.h"
#include "integrationundo.h"
#include "serverlog.h"

#include <database.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <optional>
#include <pthread.h>
#include <thread>

using namespace suite;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOtherSchema = 3;

const char *const kUsage =
    "usage:\n"
    "  suite-server init --database DB (--demo | --scale BRANCHES,DISHES,LINES)\n"
    "  suite-server serve --database DB [--listen HOST:PORT]   (default 127.0.0.1:8211; port 0 = any free port)\n"
    "  suite-server undo --database DB --run N   (restores the recipes run N replaced)\n"
    "  suite-server check --database DB   (exit 0: schema of this build; 3: made by another build)\n"
    "DB is a SQLite file path or postgresql://user[:password]@host:port/dbname\n";

struct CommandLine
{
    QString command;
    QString database;
    bool demo = false;
    std::optional<std::array<int, 3>> scale;
    QString host = QStringLiteral("127.0.0.1");
    int port = 8211;
    qint64 run = 0;
};

// Parses the arguments or says what is wrong with them.
std::optional<CommandLine> parse(const QStringList &args, QString &error)
{
    CommandLine cl;
    const QStringList commands{QStringLiteral("init"), QStringLiteral("serve"), QStringLiteral("undo"),
                               QStringLiteral("check")};
    if (args.size() < 2 || !commands.contains(args.at(1))) {
        error = QStringLiteral("a command is required: init, serve, undo or check");
        return std::nullopt;
    }
    cl.command = args.at(1);
    for (int i = 2; i < args.size(); ++i) {
        const QString option = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (option == QLatin1String("--demo") && cl.command == QLatin1String("init")) {
            cl.demo = true;
            continue;
        }
        if (!hasValue) {
            error = QStringLiteral("unknown option or missing value: %1").arg(option);
            return std::nullopt;
        }
        const QString value = args.at(++i);
        if (option == QLatin1String("--database")) {
            cl.database = value;
        } else if (option == QLatin1String("--scale") && cl.command == QLatin1String("init")) {
            const QStringList parts = value.split(QLatin1Char(','));
            std::array<int, 3> numbers{};
            bool ok = parts.size() == 3;
            for (int k = 0; ok && k < 3; ++k)
                numbers[k] = parts.at(k).toInt(&ok);
            if (!ok) {
                error = QStringLiteral("--scale wants three numbers BRANCHES,DISHES,LINES, not \"%1\"").arg(value);
                return std::nullopt;
            }
            cl.scale = numbers;
        } else if (option == QLatin1String("--listen") && cl.command == QLatin1String("serve")) {
            const int colon = value.lastIndexOf(QLatin1Char(':'));
            bool ok = colon > 0;
            const int port = ok ? value.mid(colon + 1).toInt(&ok) : 0;
            if (!ok || port < 0 || port > 65535) {
                error = QStringLiteral("--listen wants HOST:PORT, not \"%1\"").arg(value);
                return std::nullopt;
            }
            cl.host = value.left(colon);
            cl.port = port;
        } else if (option == QLatin1String("--run") && cl.command == QLatin1String("undo")) {
            bool ok = false;
            cl.run = value.toLongLong(&ok);
            if (!ok || cl.run <= 0) {
                error = QStringLiteral("--run wants a run number (INTGCENTRAL.NRINTG), not \"%1\"").arg(value);
                return std::nullopt;
            }
        } else {
            error = QStringLiteral("unknown option for %1: %2").arg(cl.command, option);
            return std::nullopt;
        }
    }
    if (cl.database.isEmpty()) {
        error = QStringLiteral("--database is required");
        return std::nullopt;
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

qint64 countRows(QSqlDatabase &db, const char *table)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))) && q.next()
        ? q.value(0).toLongLong() : -1;
}

int init(const CommandLine &cl)
{
    const QString name = QStringLiteral("suite-server-init");
    {
        QSqlDatabase db = db::openDatabase(cl.database, name);
        db::createSchema(db);
        if (cl.demo)
            db::loadDemo(db);
        else
            db::loadScale(db, (*cl.scale)[0], (*cl.scale)[1], (*cl.scale)[2]);
        std::fprintf(stdout, "created %s data in %s: %lld branches, %lld dishes, %lld local recipe lines, "
                             "%lld per-service recipe lines, %lld operators\n",
                     cl.demo ? "demo" : "benchmark", qPrintable(cl.database), countRows(db, "FILIAL"),
                     countRows(db, "PRATO"), countRows(db, "RECEITA"), countRows(db, "RECEITASERV"),
                     countRows(db, "OPERADOR"));
    }
    db::closeDatabase(name);
    return kExitOk;
}

// Empty when the database holds the schema this build serves; else what to do about it.
QString schemaProblem(const QString &database)
{
    if (!database.startsWith(QLatin1String("postgresql://")) && !QFileInfo::exists(database))
        return QStringLiteral("there is no database at %1: create it with \"suite-server init\"").arg(database);
    const QString name = QStringLiteral("suite-server-check");
    int version = 0;
    {
        QSqlDatabase db = db::openDatabase(database, name);
        version = db::schemaVersion(db);
    }
    db::closeDatabase(name);
    if (version == db::kSchemaVersion)
        return {};
    return QStringLiteral("%1 holds %2, and this build serves schema version %3: create the database again with "
                          "\"suite-server init\" (keep the old one if its data matters)")
        .arg(database, version == 0 ? QStringLiteral("no schema, or one older than recorded versions")
                                    : QStringLiteral("schema version %1").arg(version))
        .arg(db::kSchemaVersion);
}

int check(const CommandLine &cl)
{
    const QString problem = schemaProblem(cl.database);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "suite-server: %s\n", qPrintable(problem));
        return kExitOtherSchema;
    }
    std::fprintf(stdout, "%s: schema version %d\n", qPrintable(cl.database), db::kSchemaVersion);
    return kExitOk;
}

int undo(const CommandLine &cl)
{
    const QString name = QStringLiteral("suite-server-undo");
    int recipes = 0;
    {
        QSqlDatabase db = db::openDatabase(cl.database, name);
        recipes = server::IntegrationUndo(db).undo(cl.run);
    }
    db::closeDatabase(name);
    std::fprintf(stdout, "run %lld undone: %d recipes put back as they were\n", cl.run, recipes);
    return kExitOk;
}

int serve(const CommandLine &cl)
{
    // Statements written for this schema would fail on another one half-way through a run.
    const QString problem = schemaProblem(cl.database);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "suite-server: %s\n", qPrintable(problem));
        return kExitOtherSchema;
    }

    // Signals go to one waiting thread, which stops the server; workers never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);   // used only to wake the waiter when serving ends by itself
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    server::ServerOptions options;
    options.databaseUrl = cl.database;
    options.host = cl.host;
    options.port = cl.port;
    server::HttpServer http(options);
    const int port = http.bind();

    std::thread waiter([&http, &stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (signal != SIGUSR1)
            std::fprintf(stderr, "stopping on signal %d\n", signal);
        http.stop();
    });

    std::fprintf(stderr, "listening on %s:%d\n", qPrintable(cl.host), port);
    std::fflush(stderr);
    http.serve();

    // The server also ends when listening fails; wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGUSR1);
    waiter.join();
    return kExitOk;
}

} // namespace

int main(int argc, char *argv[])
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
        return cl->command == QLatin1String("undo") ? undo(*cl) : serve(*cl);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "suite-server: %s\n", e.what());
        return kExitFailure;
    }
}
