#include "plannersettings.h"
#include "serverlog.h"

#include <sqlrunner.h>

#include <QSqlQuery>

#include <exception>

namespace suite::server {

namespace {

const QString kPurpose = QStringLiteral("ajustar o planejador");

} // namespace

PlannerSettings::PlannerSettings(const db::SqlRunner& sql, QStringList turnedOff)
    : m_sql(sql)
    , m_names(std::move(turnedOff))
{
    if (m_names.isEmpty())
        return;
    QStringList read;
    for (const QString& name : m_names)
        read.append(QStringLiteral("current_setting('%1')").arg(name));
    QSqlQuery q = m_sql.run(kPurpose, QStringLiteral("SELECT ") + read.join(QLatin1String(", ")));
    q.next();
    for (int i = 0; i < m_names.size(); ++i)
        m_before.append(q.value(i).toString());
    q.finish();
    set(QStringList(m_names.size(), QStringLiteral("off")));
}

PlannerSettings::~PlannerSettings()
{
    // After a failure the transaction is lost anyway, and with it what SET LOCAL set.
    if (m_before.isEmpty() || std::uncaught_exceptions() > 0)
        return;
    try {
        set(m_before);
    } catch (const db::DbError& e) {
        qCWarning(lcServer).noquote() << e.message();
    }
}

void PlannerSettings::set(const QStringList& values) const
{
    QStringList settings;
    for (int i = 0; i < m_names.size(); ++i)
        settings.append(QStringLiteral("set_config('%1', '%2', true)").arg(m_names.at(i), values.at(i)));
    m_sql.run(kPurpose, QStringLiteral("SELECT ") + settings.join(QLatin1String(", "))).finish();
}

} // namespace suite::server
