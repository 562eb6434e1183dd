#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

// The long-lived objects the root publishes to every screen, found by the type asked for.
//
// The root makes one Lookup, publishes each object under the type screens ask for, and installs the
// lookup on its top widget; anything below that widget finds it by walking up its parents:
//
//     lookup->publish<SessionController>(session, &SessionController::changed);
//     lookup->installOn(rootWidget);
//
//     auto *session = lookup<SessionController>(this);             // in a screen
//     listenTo<SessionController>(this, [this] { rebuild(); });     // told of every change
//
// A type is published once. Asking for a type that nobody published is a programming error: it
// asserts in debug builds and answers nullptr in release builds. The lookup owns only what it
// makes itself (publishLazily); everything else stays owned by whoever published it.
class Lookup final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Lookup)

public:
    explicit Lookup(QObject *parent = nullptr);
    ~Lookup() override;

    // An object whose changes nobody listens to.
    template<class T>
    void publish(T *object)
    {
        Entry entry;
        entry.object = object;
        insert(typeid(T), std::move(entry));
    }

    // A listenable object: `changed` is the signal it emits whenever it changes.
    template<class T, class Emitter, class... Args>
    void publish(T *object, void (Emitter::*changed)(Args...))
    {
        static_assert(std::is_base_of_v<Emitter, T>, "the change signal must belong to the object");
        Entry entry;
        entry.object = object;
        entry.connect = [object, changed](const QObject *context, std::function<void()> onChange) {
            return QObject::connect(static_cast<Emitter *>(object),
                                    changed,
                                    context,
                                    [onChange = std::move(onChange)] { onChange(); });
        };
        insert(typeid(T), std::move(entry));
    }

    // A type whose one instance is made at its first lookup; the lookup owns it.
    template<class T>
    void publishLazily(std::function<std::unique_ptr<T>()> make)
    {
        Entry entry;
        entry.make = [make = std::move(make)]() -> std::shared_ptr<void> {
            return std::shared_ptr<T>(make());
        };
        insert(typeid(T), std::move(entry));
    }

    template<class T>
    bool has() const
    {
        return m_entries.contains(std::type_index(typeid(T)));
    }

    template<class T>
    T *get() const
    {
        return static_cast<T *>(object(typeid(T)));
    }

    // Calls onChange whenever the published object of type T changes, until context goes away.
    template<class T>
    QMetaObject::Connection listen(const QObject *context, std::function<void()> onChange) const
    {
        return connectChanges(typeid(T), context, std::move(onChange));
    }

    // Makes this lookup the one that host and everything below it find.
    void installOn(QObject *host);

    // The lookup installed on the nearest of from and its ancestors, else the process-wide one.
    static Lookup *of(const QObject *from);
    // The process-wide lookup, for code that has no widget to start from (the root sets it).
    static void setGlobal(Lookup *lookup);
    static Lookup *global();

private:
    struct Entry
    {
        void *object = nullptr;
        std::function<std::shared_ptr<void>()> make;
        std::shared_ptr<void> owned;
        std::function<QMetaObject::Connection(const QObject *, std::function<void()>)> connect;
    };

    void insert(const std::type_info &type, Entry entry);
    void *object(const std::type_info &type) const;
    QMetaObject::Connection connectChanges(const std::type_info &type,
                                           const QObject *context,
                                           std::function<void()> onChange) const;

    mutable QHash<std::type_index, Entry> m_entries;
    QList<QPointer<QObject>> m_hosts;
};

// The published object of type T, seen from a widget or object below the root.
template<class T>
T *lookup(const QObject *from)
{
    Lookup *found = Lookup::of(from);
    Q_ASSERT_X(found, "lookup", "no lookup is installed above this object");
    return found ? found->get<T>() : nullptr;
}

// The published object of type T, or null when no lookup above `from` publishes one (a page
// shown on its own, as the tests of a single widget do).
template<class T>
T *published(const QObject *from)
{
    Lookup *found = Lookup::of(from);
    return found && found->has<T>() ? found->get<T>() : nullptr;
}

// Tells context of every change of the published object of type T, for as long as context lives.
template<class T>
QMetaObject::Connection listenTo(const QObject *context, std::function<void()> onChange)
{
    Lookup *found = Lookup::of(context);
    Q_ASSERT_X(found, "listenTo", "no lookup is installed above this object");
    return found ? found->listen<T>(context, std::move(onChange)) : QMetaObject::Connection();
}
