#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

// What the connectivity watch asks of the platform: the kinds of the network interfaces, news of
// their changes, and a host-name lookup. The program's source asks the connectivity plugin over
// the messenger and the system's resolver; tests script their own.
class ConnectivitySource : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectivitySource)

public:
    using QObject::QObject;
    ~ConnectivitySource() override = default;

    // The kinds of the current interfaces ("wifi", "ethernet", "mobile", "none", ...). Throws
    // (any std::exception) when the platform cannot tell.
    virtual QCoro::Task<QStringList> interfaceKinds() = 0;
    // Starts emitting interfacesChanged() on every change. Throws when the platform has no watch.
    virtual QCoro::Task<void> watchInterfaces() = 0;
    virtual void unwatchInterfaces() = 0;
    // True when the host name resolves to at least one non-empty address within the limit.
    // Never throws.
    virtual QCoro::Task<bool> resolves(QString hostName, std::chrono::milliseconds limit) = 0;

Q_SIGNALS:
    void interfacesChanged();
};
