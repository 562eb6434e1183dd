/*
 * Keeps a registry from a C++ type to one object, so widgets can find shared objects by type
 * rather than having them passed down. publish stores a raw pointer and optionally a function that
 * connects a change signal. publishLazily stores a factory that object() runs on the first get;
 * the result is kept in the entry's owned pointer. installOn marks a host with a dynamic property.
 * of() walks up from any object to the nearest marked ancestor and falls back to the process-wide
 * lookup.
 */
#include "lookup/lookup.h"

#include <QVariant>

namespace {

// The dynamic property name: installOn writes it, of() reads it, and the destructor clears it.
constexpr char hostProperty[] = "quillaraLookup";

QPointer<Lookup> &globalLookup()
{
    // A QPointer, so global() and of() answer null once the registered lookup is destroyed, rather
    // than a dangling pointer.
    static QPointer<Lookup> instance;
    return instance;
}

} // namespace

Lookup::Lookup(QObject *parent)
    : QObject(parent)
{}

Lookup::~Lookup()
{
    for (const QPointer<QObject> &host : std::as_const(m_hosts)) {
        // Only hosts still pointing at this lookup are cleared, so a lookup installed later on the
        // same host keeps its mark.
        if (host && host->property(hostProperty).value<QObject *>() == this)
            host->setProperty(hostProperty, QVariant());
    }
}

void Lookup::insert(const std::type_info &type, Entry entry)
{
    const std::type_index key(type);
    // In release builds a second publish of one type is not stopped: QHash::insert replaces the
    // earlier entry.
    Q_ASSERT_X(!m_entries.contains(key), "Lookup::publish", type.name());
    m_entries.insert(key, std::move(entry));
}

void *Lookup::object(const std::type_info &type) const
{
    const auto it = m_entries.find(std::type_index(type));
    if (it == m_entries.end()) {
        Q_ASSERT_X(false, "Lookup::get: nothing is published for this type", type.name());
        return nullptr;
    }
    // The factory runs on the first call only, because object is set after it. Entries published
    // directly have no make and are returned as stored.
    if (!it->object && it->make) {
        it->owned = it->make();
        it->object = it->owned.get();
    }
    return it->object;
}

QMetaObject::Connection Lookup::connectChanges(const std::type_info &type,
                                               const QObject *context,
                                               std::function<void()> onChange) const
{
    const auto it = m_entries.constFind(std::type_index(type));
    // Entries from the single-argument publish or from publishLazily have no connect, so they end
    // here with an invalid Connection.
    if (it == m_entries.cend() || !it->connect) {
        Q_ASSERT_X(false,
                   "Lookup::listen: nothing listenable is published for this type",
                   type.name());
        return {};
    }
    return it->connect(context, std::move(onChange));
}

void Lookup::installOn(QObject *host)
{
    Q_ASSERT(host);
    host->setProperty(hostProperty, QVariant::fromValue<QObject *>(this));
    m_hosts.append(host);
}

Lookup *Lookup::of(const QObject *from)
{
    // The nearest installed lookup wins, so one installed on an inner widget shadows the root's
    // for everything below it.
    for (const QObject *object = from; object; object = object->parent()) {
        const QVariant installed = object->property(hostProperty);
        if (installed.isValid()) {
            // A property holding something that is not a Lookup is skipped, and the walk goes on
            // to the parent.
            if (auto *found = qobject_cast<Lookup *>(installed.value<QObject *>()))
                return found;
        }
    }
    return globalLookup();
}

void Lookup::setGlobal(Lookup *lookup)
{
    globalLookup() = lookup;
}

Lookup *Lookup::global()
{
    return globalLookup();
}
