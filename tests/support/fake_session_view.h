#pragma once

// The session as a page sees it (SessionView), driven by the test: the language, the user's and
// the clinic's names, the program's version, the clinic's money settings, the services of the
// public settings, the treatment types and the medical history's lists. Publish it in the page's
// lookup:
//
//     FakeSessionView session;
//     lookup.publish<SessionView>(&session, &SessionView::changed);
//     session.arabic = true;
//     session.change();
//
// Signing out (logout) forgets the user and the clinic and counts the calls; a health-problem type
// handed to upsertHealthType joins the list and is recorded in `upserted`.

#include "core/widgets/session_view.h"

#include <QHash>

class FakeSessionView final : public SessionView
{
public:
    bool arabic = false;
    std::optional<QString> userName; // nothing: no user signed in
    QString clinicName;
    QString appVersion;
    MoneyConfig moneyConfig;
    // Public settings: a key that is missing means on.
    QHash<QString, bool> services;
    QList<LookupItem> types;
    QList<LookupItem> lifestyles;
    QList<LookupItem> healthProblems;
    QList<LookupItem> upserted;
    int logouts = 0;

    View view() const override
    {
        View v;
        v.userName = userName;
        v.clinicName = clinicName;
        v.isAr = arabic;
        v.appVersion = appVersion;
        return v;
    }
    bool isAr() const override { return arabic; }
    MoneyConfig money() const override { return moneyConfig; }
    bool serviceOn(QStringView key) const override { return services.value(key.toString(), true); }
    QList<LookupItem> treatmentTypes() const override { return types; }
    QList<LookupItem> lifestyleTypes() const override { return lifestyles; }
    QList<LookupItem> healthProblemTypes() const override { return healthProblems; }
    void upsertHealthType(const LookupItem &item) override
    {
        upserted.append(item);
        healthProblems.append(item);
        change();
    }
    void logout() override
    {
        ++logouts;
        userName.reset();
        clinicName.clear();
        change();
    }
    bool signedIn() const { return userName.has_value(); }
    void change() { Q_EMIT changed(); }
};
