#pragma once

#include <QObject>
#include <QPointer>

// A coroutine that belongs to a widget or a screen takes one of these before its first co_await
// and checks it after every co_await: pages go away while their requests are still in flight.
//
//     const OwnerGuard guard(this);
//     const auto reply = co_await api->get(path);
//     if (!guard)
//         co_return;
class OwnerGuard final
{
public:
    explicit OwnerGuard(QObject *owner)
        : m_owner(owner)
    {}

    bool alive() const { return !m_owner.isNull(); }
    explicit operator bool() const { return alive(); }

private:
    QPointer<QObject> m_owner;
};
