// The suite database: open it by URL, create its schema, fill it with demo or benchmark data.
#pragma once

#include "dberror.h"

#include <QSqlDatabase>
#include <QString>

namespace suite::db {

enum class Dialect { SQLite, PostgreSQL };

/// What a connection may do. A reading connection cannot change anything: SQLite refuses writes on it,
/// and on PostgreSQL it takes the role kReaderRole (SELECT only) and read-only transactions.
enum class Access { ReadWrite, ReadOnly };

/// The PostgreSQL role the schema creates for readers; the connecting user must be able to SET ROLE to it.
inline constexpr const char* kReaderRole = "suite_consulta";

/// Opens `url` (a SQLite file path, created if missing, or
/// postgresql://user[:password]@host[:port]/dbname) under `connectionName`, which must be
/// unused in this process (one name per thread). Throws DbError with a clear message.
QSqlDatabase openDatabase(const QString& url, const QString& connectionName, Access access = Access::ReadWrite);

/// Closes and forgets a connection opened by openDatabase (no-op for an unknown name).
void closeDatabase(const QString& connectionName);

/// The dialect of an open connection; throws DbError for a driver suitedb does not know.
Dialect dialectOf(const QSqlDatabase& db);

/// Creates every table and index, in one transaction.
void createSchema(QSqlDatabase& db);

/// True when the suite's tables exist already (e.g. to decide whether a database needs init).
bool hasSchema(const QSqlDatabase& db);

/// The schema this build creates and serves; createSchema records it in CONFIGSERV.
inline constexpr int kSchemaVersion = 2;

/// The schema version a database records: 0 without a schema or for one made before versions were recorded.
int schemaVersion(const QSqlDatabase& db);

/// Realistic, deterministic pt-BR demo data (branches, dish trees, menus, products, recipes,
/// operators "demo"/"demo" and "nutri"/"nutri"). Expects an empty schema; one transaction.
void loadDemo(QSqlDatabase& db);

/// Benchmark data: `branches` branches, `dishes` level-3 dishes in tree "P" and a local recipe
/// of `lines` lines for every branch and dish, plus a few per-service recipes; operator demo.
void loadScale(QSqlDatabase& db, int branches, int dishes, int lines);

/// PBKDF2-HMAC-SHA256 with a random salt: "pbkdf2-sha256$ITER$SALT_B64$HASH_B64".
QString hashPassword(const QString& plain);

/// Checks `plain` against a string made by hashPassword; false for anything malformed.
bool verifyPassword(const QString& plain, const QString& stored);

} // namespace suite::db
