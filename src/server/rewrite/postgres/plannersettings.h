// PlannerSettings: while it lives, the given planner settings are off for the transaction's statements; they are
// put back as they were after. For a statement whose best plan the planner misjudges.
#pragma once

#include <QStringList>

namespace suite::db {
class SqlRunner;
}

namespace suite::server {

class PlannerSettings {
public:
    // No settings: nothing is changed.
    PlannerSettings(const db::SqlRunner& sql, QStringList turnedOff);
    ~PlannerSettings();
    PlannerSettings(const PlannerSettings&) = delete;
    PlannerSettings& operator=(const PlannerSettings&) = delete;

private:
    void set(const QStringList& values) const;

    const db::SqlRunner& m_sql;
    const QStringList m_names;
    QStringList m_before;
};

} // namespace suite::server
