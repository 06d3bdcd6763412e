// The suite database as every process uses it: open it by URL, with the settings of its dialect.
#pragma once

#include "dberror.h"

#include <QSqlDatabase>
#include <QString>

#include <chrono>

namespace suite::db {

enum class Dialect { SQLite, PostgreSQL };

/// What a connection may do. A reading connection cannot change anything: SQLite refuses writes on it,
/// and on PostgreSQL it takes the role kReaderRole (SELECT only) and read-only transactions.
enum class Access { ReadWrite, ReadOnly };

/// The PostgreSQL role the schema creates for readers; the connecting user must be able to SET ROLE to it.
inline constexpr const char* kReaderRole = "suite_consulta";

/// Whether opening a SQLite file that is not there makes a new, empty one.
enum class Missing { Create, Refuse };

/// How long opening a PostgreSQL connection may take unless told otherwise.
inline constexpr std::chrono::seconds kConnectTimeout{10};

/// Opens `url` (a SQLite file path, created if missing with mode 0600 unless `missing` refuses, or
/// postgresql://user[:password]@host[:port]/dbname) under `connectionName`, which must be
/// unused in this process (one name per thread). Throws DbError with a clear message.
QSqlDatabase openDatabase(const QString& url, const QString& connectionName, Access access = Access::ReadWrite,
                          Missing missing = Missing::Create, std::chrono::seconds connectTimeout = kConnectTimeout);

/// Closes and forgets a connection opened by openDatabase (no-op for an unknown name).
void closeDatabase(const QString& connectionName);

/// The dialect of an open connection; throws DbError for a driver suitedb does not know.
Dialect dialectOf(const QSqlDatabase& db);

} // namespace suite::db
