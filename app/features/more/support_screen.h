#pragma once

#include "core/l10n/app_strings.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class ApiClient;
class AppField;
class AppForm;
class GoldButton;
class PageTitleBar;
class PhoneEditingController;
class PhoneField;
class QAbstractButton;
class QToolButton;
class SessionView;

// The support page ("/support?kind=..."): a written message to the service's administration, with
// an optional subject and an optional call-back number, and, outside the shell, a call to the
// support number. After a message has gone the user lands on the home page (inside the shell) or
// back where the page was opened from.
class SupportScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupportScreen)
    // The kind of message selected (the route's `kind`, "support" without one).
    Q_PROPERTY(QString kind READ kind)

public:
    explicit SupportScreen(const QString &kind = QStringLiteral("support"),
                           QWidget *parent = nullptr);
    ~SupportScreen() override;

    const QString &kind() const { return m_kind; }
    bool isSending() const { return m_sending; }
    PageTitleBar *titleBar() const { return m_bar; }
    QToolButton *callButton() const { return m_call; }
    QAbstractButton *kindButton(const QString &kind) const;
    AppField *subjectField() const { return m_subject; }
    AppField *messageField() const { return m_message; }
    PhoneField *phoneField() const { return m_phoneField; }
    PhoneEditingController *phoneController() const { return m_phone; }
    GoldButton *sendButton() const { return m_send; }

    QCoro::Task<> send();
    // Dials `number` with its white space removed; nothing when nothing is left.
    void call(const QString &number);

private:
    PageTitleBar *buildTitleBar(const S &s);
    QWidget *buildForm(const S &s);
    QAbstractButton *kindTile(const QString &kind, const QString &title, const QString &hint);
    void selectKind(const QString &kind);
    void setSending(bool sending);
    void takeUsersPhone();

    QPointer<ApiClient> m_api;
    QPointer<SessionView> m_session;
    QString m_kind;
    AppForm *m_form = nullptr;
    PhoneEditingController *m_phone = nullptr;
    PageTitleBar *m_bar = nullptr;
    QToolButton *m_call = nullptr;
    QList<QAbstractButton *> m_kindTiles;
    AppField *m_subject = nullptr;
    AppField *m_message = nullptr;
    PhoneField *m_phoneField = nullptr;
    GoldButton *m_send = nullptr;
    bool m_sending = false;
};
