#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AppField;
class AppForm;
class DesktopWidthWatcher;
class GoldButton;
class LoginIdentifierField;
class ParagraphLabel;
class PhoneEditingController;
class QAbstractButton;
class QLabel;
class QPushButton;

// The sign-in page: an e-mail address or a telephone number and a password, with the ways to
// password recovery and registration. It only asks the session to sign in; on success the
// router's redirect takes the user on (home, or profile completion). On wide windows the form
// sits in the dark split frame beside the brand panel; narrow, it scrolls on the page background
// under the logo and the product's name.
class LoginScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginScreen)

public:
    static constexpr int formWidth = 440;

    explicit LoginScreen(QWidget *parent = nullptr);
    ~LoginScreen() override;

    bool isPhoneMode() const { return m_phoneMode; }
    bool isBusy() const { return m_busy; }
    bool isWide() const;

    LoginIdentifierField *identifier() const { return m_identifier; }
    PhoneEditingController *phoneController() const { return m_phone; }
    AppField *passwordField() const { return m_password; }
    GoldButton *loginButton() const { return m_login; }

    // The sign-in action: checks the form, then one request at a time.
    QCoro::Task<> submit();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void focusIdentifier();

    void arrange();
    void applyLook();
    void setBusy(bool busy);

    PhoneEditingController *m_phone = nullptr;
    AppForm *m_form = nullptr;
    DesktopWidthWatcher *m_watcher = nullptr;
    QWidget *m_body = nullptr;   // the form column, moved between the two layouts
    QWidget *m_header = nullptr; // narrow only: logo and product name
    QLabel *m_brandTitle = nullptr;
    ParagraphLabel *m_welcome = nullptr;
    ParagraphLabel *m_subtitle = nullptr;
    LoginIdentifierField *m_identifier = nullptr;
    AppField *m_password = nullptr;
    QPushButton *m_forgot = nullptr;
    GoldButton *m_login = nullptr;
    QAbstractButton *m_register = nullptr;
    QPointer<QWidget> m_frame; // the split frame or the scroll area around m_body
    bool m_phoneMode = false;
    bool m_busy = false;
};
