#pragma once

// The session as a page sees it (SessionView), driven by the test: the language, the user's and
// the clinic's names, the clinic's money settings, the services of the public settings and the
// treatment types. Publish it in the page's lookup:
//
//     FakeSessionView session;
//     lookup.publish<SessionView>(&session, &SessionView::changed);
//     session.arabic = true;
//     session.change();

#include "core/widgets/session_view.h"

#include <QHash>

class FakeSessionView final : public SessionView
{
public:
    bool arabic = false;
    std::optional<QString> userName; // nothing: no user signed in
    QString clinicName;
    MoneyConfig moneyConfig;
    // Public settings: a key that is missing means on.
    QHash<QString, bool> services;
    QList<LookupItem> types;

    View view() const override
    {
        View v;
        v.userName = userName;
        v.clinicName = clinicName;
        v.isAr = arabic;
        return v;
    }
    bool isAr() const override { return arabic; }
    MoneyConfig money() const override { return moneyConfig; }
    bool serviceOn(QStringView key) const override { return services.value(key.toString(), true); }
    QList<LookupItem> treatmentTypes() const override { return types; }
    void change() { Q_EMIT changed(); }
};
