#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

// The data-change counter: bumped after every successful write of practice data and after a
// clinic switch, so every screen that shows server data can reload itself silently.
class DataRefresh final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataRefresh)
    Q_PROPERTY(int version READ version NOTIFY versionChanged)

public:
    using QObject::QObject;

    int version() const { return m_version; }
    // Raises the counter and tells the listeners at once (synchronously).
    void bump();

Q_SIGNALS:
    void versionChanged(int version);

private:
    int m_version = 0;
};

// Mixed into what reloads when the counter moves (a page holds a PageLoad, data/page_load.h,
// which is one):
//
//     class PageLoad final : public ReloadsOnDataChange
//     {
//         ...
//         void onDataChanged() override { start(/*silent*/ true); }
//     };
//     // once the page can find the published counter:
//     listenForDataChanges(dataRefresh, page);
//
// The screen reloads once per change of the counter, and never after it has gone away.
class ReloadsOnDataChange
{
    Q_DISABLE_COPY_MOVE(ReloadsOnDataChange)

public:
    ReloadsOnDataChange() = default;
    virtual ~ReloadsOnDataChange();

protected:
    // Starts listening from the counter's current version; `host` is the screen itself, whose
    // destruction ends the listening. A second call moves to the new counter.
    void listenForDataChanges(DataRefresh *refresh, QObject *host);
    void stopListeningForDataChanges();

    // The screen's reload routine.
    virtual void onDataChanged() = 0;

private:
    void handleDataChange();

    QPointer<DataRefresh> m_dataRefresh;
    QPointer<QObject> m_host;
    QMetaObject::Connection m_connection;
    int m_lastSeenVersion = 0;
};
