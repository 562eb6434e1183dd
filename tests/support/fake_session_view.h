#pragma once

// The session as a page sees it (SessionView), driven by the test: the language and the
// treatment types. Publish it in the page's lookup:
//
//     FakeSessionView session;
//     lookup.publish<SessionView>(&session, &SessionView::changed);
//     session.arabic = true;
//     session.change();

#include "core/widgets/session_view.h"

class FakeSessionView final : public SessionView
{
public:
    bool arabic = false;
    QList<LookupItem> types;

    bool isAr() const override { return arabic; }
    QList<LookupItem> treatmentTypes() const override { return types; }
    void change() { Q_EMIT changed(); }
};
