#include "core/state/data_refresh.h"

void DataRefresh::bump()
{
    ++m_version;
    Q_EMIT versionChanged(m_version);
}

ReloadsOnDataChange::~ReloadsOnDataChange()
{
    stopListeningForDataChanges();
}

void ReloadsOnDataChange::listenForDataChanges(DataRefresh *refresh, QObject *host)
{
    stopListeningForDataChanges();
    if (!refresh || !host)
        return;
    m_dataRefresh = refresh;
    m_host = host;
    m_lastSeenVersion = refresh->version();
    m_connection = QObject::connect(refresh, &DataRefresh::versionChanged, host, [this](int) {
        handleDataChange();
    });
}

void ReloadsOnDataChange::stopListeningForDataChanges()
{
    if (m_connection)
        QObject::disconnect(m_connection);
    m_connection = {};
    m_dataRefresh.clear();
    m_host.clear();
}

void ReloadsOnDataChange::handleDataChange()
{
    if (!m_host || !m_dataRefresh)
        return;
    const int version = m_dataRefresh->version();
    if (version == m_lastSeenVersion)
        return;
    m_lastSeenVersion = version;
    onDataChanged();
}
