#pragma once

#include "features/common/account_forms.h"

#include <QCoroTask>
#include <QWidget>

class AppField;
class AppForm;
class BirthDateField;
class DesktopWidthWatcher;
class GenderChoice;
class GoldButton;
class PageTitleBar;
class PhoneEditingController;
class PhoneField;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The profile-completion page ("/complete-profile"), where the router keeps a signed-in user whose
// profile the server reports as not completed: name, telephone number, an optional date of birth,
// gender and the clinic's name. Once the server reports the profile as completed the redirect
// leads on; the only other way out is signing out.
class CompleteProfileScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompleteProfileScreen)

public:
    explicit CompleteProfileScreen(QWidget *parent = nullptr);
    ~CompleteProfileScreen() override;

    bool isBusy() const;
    PageTitleBar *titleBar() const { return m_bar; }
    QToolButton *logoutButton() const { return m_logout; }
    AppField *nameField() const { return m_name; }
    PhoneField *phoneField() const { return m_phoneField; }
    PhoneEditingController *phoneController() const { return m_phone; }
    BirthDateField *birthDate() const { return m_birthDate; }
    GenderChoice *gender() const { return m_gender; }
    AppField *clinicField() const { return m_clinic; }
    GoldButton *saveButton() const { return m_save; }

    AccountForms::CompletionDraft draft() const;
    // Checks the form, then sends it; one request at a time.
    QCoro::Task<> submit();

private:
    QWidget *buildForm(const S &s);
    void applyMargins();

    PhoneEditingController *m_phone = nullptr;
    AppForm *m_form = nullptr;
    DesktopWidthWatcher *m_watcher = nullptr;
    PageTitleBar *m_bar = nullptr;
    QToolButton *m_logout = nullptr;
    QVBoxLayout *m_column = nullptr;
    QScrollArea *m_scroll = nullptr;
    AppField *m_name = nullptr;
    PhoneField *m_phoneField = nullptr;
    BirthDateField *m_birthDate = nullptr;
    GenderChoice *m_gender = nullptr;
    AppField *m_clinic = nullptr;
    GoldButton *m_save = nullptr;
};
