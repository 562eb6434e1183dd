#pragma once

#include "core/models/lookup_item.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class ApiClient;
class Preferences;

// The server's three lookup lists: treatment types, lifestyle types and health-problem types,
// kept in the preferences with the session so that a start without a connection has them. Changes
// are announced by the session, not here.
class LookupLists final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LookupLists)

public:
    LookupLists(ApiClient *api, Preferences *preferences, QObject *parent = nullptr);
    ~LookupLists() override;

    const QList<LookupItem> &treatmentTypes() const { return m_treatmentTypes; }
    const QList<LookupItem> &lifestyleTypes() const { return m_lifestyleTypes; }
    const QList<LookupItem> &healthProblemTypes() const { return m_healthProblemTypes; }
    // The treatment types for a patient of that age, in their order.
    QList<LookupItem> treatmentTypesForAge(std::optional<int> age) const;

    // Reloads the lists in order; the first failure leaves the later ones as they were. Never
    // fails. Between the requests `wanted` is asked whether the caller still wants the answers
    // (a session that has ended does not).
    QCoro::Task<> load(std::function<bool()> wanted);
    // Adds a health-problem type unless one of the same id is there.
    void upsertHealthType(const LookupItem &item);
    void clear();

    // What the last save kept in the preferences; a list that cannot be read is empty.
    void restore();
    void save() const;

private:
    ApiClient *m_api = nullptr;
    Preferences *m_preferences = nullptr;
    QList<LookupItem> m_treatmentTypes;
    QList<LookupItem> m_lifestyleTypes;
    QList<LookupItem> m_healthProblemTypes;
};
