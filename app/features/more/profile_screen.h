#pragma once

#include "core/l10n/app_strings.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class HttpClient;
class AppField;
class AppForm;
class DesktopWidthWatcher;
class GoldButton;
class OutlineBtn;
class PageTitleBar;
class PatientAvatar;
class PhoneEditingController;
class PhoneField;
class QLabel;
class SessionView;
class SoftCard;

// The profile page ("/profile"): the account's name, telephone number and e-mail address, the
// password, and the deletion of the account. Wide windows also show a header card with the
// initials, the name and the current clinic.
class ProfileScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileScreen)

public:
    explicit ProfileScreen(QWidget *parent = nullptr);
    ~ProfileScreen() override;

    bool isSaving() const { return m_saving; }
    bool isChangingPassword() const { return m_changingPassword; }
    bool isDeleting() const { return m_deleting; }
    PageTitleBar *titleBar() const { return m_bar; }
    SoftCard *headerCard() const { return m_header; }
    AppField *nameField() const { return m_name; }
    PhoneField *phoneField() const { return m_phoneField; }
    PhoneEditingController *phoneController() const { return m_phone; }
    AppField *emailField() const { return m_email; }
    GoldButton *saveButton() const { return m_save; }
    AppField *currentPasswordField() const { return m_current; }
    AppField *newPasswordField() const { return m_newPassword; }
    AppField *confirmPasswordField() const { return m_confirm; }
    OutlineBtn *passwordButton() const { return m_passwordButton; }
    SoftCard *deleteCard() const { return m_deleteCard; }

    QCoro::Task<> save();
    // One change at a time: presses while the request runs are ignored, so a second request
    // with the old password cannot report a failure after the success.
    QCoro::Task<> changePassword();
    QCoro::Task<> deleteAccount();

private:
    SoftCard *buildHeader();
    SoftCard *buildProfileCard(const S &s);
    SoftCard *buildPasswordCard(const S &s);
    SoftCard *buildDeleteCard(const S &s);
    void refreshHeader();

    QPointer<HttpClient> m_api;
    QPointer<SessionView> m_session;
    AppForm *m_profileForm = nullptr;
    AppForm *m_passwordForm = nullptr;
    PhoneEditingController *m_phone = nullptr;
    DesktopWidthWatcher *m_watcher = nullptr;
    PageTitleBar *m_bar = nullptr;
    SoftCard *m_header = nullptr;
    PatientAvatar *m_avatar = nullptr;
    QLabel *m_headerName = nullptr;
    QLabel *m_headerClinic = nullptr;
    AppField *m_name = nullptr;
    PhoneField *m_phoneField = nullptr;
    AppField *m_email = nullptr;
    GoldButton *m_save = nullptr;
    AppField *m_current = nullptr;
    AppField *m_newPassword = nullptr;
    AppField *m_confirm = nullptr;
    OutlineBtn *m_passwordButton = nullptr;
    SoftCard *m_deleteCard = nullptr;
    bool m_saving = false;
    bool m_changingPassword = false;
    bool m_deleting = false;
};
