#pragma once

#include "core/models/app_user.h"
#include "core/models/clinic.h"
#include "core/models/lookup_item.h"
#include "core/models/theme_mode.h"
#include "core/network/json_body.h"
#include "core/utils/money_config.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

#include <optional>

// What the pages read of the session and what they ask of it (sign-in and sign-out, the account,
// the clinic, the language and the look). It keeps the session's header, and the types behind
// it, out of the widget code. The program's view is one over the SessionController; a test
// publishes a view of its own in the lookup and overrides what its page reads (every member has
// a harmless default).
//
//     SessionView *session = SessionView::of(this);
//     const S s(!session || session->isAr());
//     if (session)
//         connect(session, &SessionView::changed, this, &MyPage::retranslate);
class SessionView : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionView)

public:
    // What the navigation shell shows.
    struct View
    {
        std::optional<QString> userName; // absent when no user is signed in
        QString clinicName;              // empty when there is no current clinic
        bool isAr = true;
        QString appVersion;
    };

    // What the forced-update page shows and opens.
    struct UpdateInfo
    {
        QString appVersion;      // the program's own
        QString requiredVersion; // the server's `app_version`
        QString updateUrl;       // `app_update_url`, trimmed; empty when not set
        // `support_phone`, or `admin_contact_phone` only when the first is absent or null, as
        // text; empty when neither is set.
        QString supportPhone;
    };

    explicit SessionView(QObject *parent = nullptr);
    ~SessionView() override;

    virtual View view() const;
    // The signed-in user, or nothing.
    virtual std::optional<AppUser> user() const;
    // The clinic the user works in, or nothing.
    virtual std::optional<Clinic> currentClinic() const;
    // The current clinic's currencies; USD and SYP without a current clinic.
    virtual MoneyConfig money() const;
    virtual ThemeMode themeMode() const;
    // The interface language; view().isAr unless overridden.
    virtual bool isAr() const;
    // The clinic's treatment types, all ages.
    virtual QList<LookupItem> treatmentTypes() const;
    // The lifestyle and health-problem lists of the medical history.
    virtual QList<LookupItem> lifestyleTypes() const;
    virtual QList<LookupItem> healthProblemTypes() const;
    // The server's public settings (empty until they have come).
    virtual QJsonObject publicSettings() const;
    // A service of the server's public settings ("ai_enabled"); on unless they say otherwise.
    virtual bool serviceOn(QStringView key) const;
    // Adds a health-problem type the server has just made to the session's list (and its cache).
    virtual void upsertHealthType(const LookupItem &item);
    virtual UpdateInfo updateInfo() const;

    // Signs out at once, without a question; never fails. The router's redirect then leads to
    // the sign-in page.
    virtual void logout();
    // Signs in; failures (ApiException, ModelFormatError) reach the caller.
    virtual QCoro::Task<> login(std::optional<QString> email,
                                QString password,
                                std::optional<QString> phone);
    // Registration and profile completion; failures reach the caller.
    virtual QCoro::Task<> registerAccount(JsonBody body);
    virtual QCoro::Task<> completeProfile(JsonBody body);
    // Reads the signed-in user again (after the profile or the clinics changed); failures reach
    // the caller.
    virtual QCoro::Task<> refreshMe();
    // Deletes the account and signs out; failures (ApiException) reach the caller.
    virtual QCoro::Task<> deleteAccount();
    // Makes `clinic` the current one (again, if it is already: every page that listens reloads).
    virtual QCoro::Task<> switchClinic(Clinic clinic);
    // The interface language ("ar", "en") and the look show at once; the server is told on the
    // side, and never fails the call.
    virtual void setLocale(const QString &code);
    virtual void setTheme(ThemeMode mode);

    // The view for a widget or object below the root: a SessionView published in the lookup,
    // else one over the published SessionController (made once, owned by it); null when neither
    // is there.
    static SessionView *of(const QObject *context);
    // The language of the view above `context`: Arabic unless a view says otherwise.
    static bool isArOf(const QObject *context);

Q_SIGNALS:
    void changed();
};
