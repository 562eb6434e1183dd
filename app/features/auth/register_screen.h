#pragma once

#include "features/auth/auth_form_page.h"
#include "features/common/account_forms.h"

#include <QCoroTask>

class AppField;
class AppForm;
class BirthDateField;
class GenderChoice;
class GoldButton;
class PhoneEditingController;
class PhoneField;
class QLabel;
class QPushButton;

// The registration page ("/register"): a doctor's account with its first clinic. It asks the
// session to register, which signs the new user in; the router's redirect then takes the user on.
// Wide windows also offer the way to the sign-in page, which replaces this one.
class RegisterScreen final : public AuthFormPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterScreen)

public:
    static constexpr int formWidth = 520;

    explicit RegisterScreen(QWidget *parent = nullptr);
    ~RegisterScreen() override;

    bool isBusy() const;
    AppField *nameField() const { return m_name; }
    PhoneField *phoneField() const { return m_phoneField; }
    PhoneEditingController *phoneController() const { return m_phone; }
    AppField *emailField() const { return m_email; }
    BirthDateField *birthDate() const { return m_birthDate; }
    GenderChoice *gender() const { return m_gender; }
    AppField *clinicField() const { return m_clinic; }
    AppField *passwordField() const { return m_password; }
    AppField *confirmField() const { return m_confirm; }
    GoldButton *registerButton() const { return m_submit; }
    QPushButton *loginButton() const { return m_login; }

    // The form's values as they would be sent.
    AccountForms::RegisterDraft draft() const;
    // Checks the form, then registers; one request at a time.
    QCoro::Task<> submit();

protected:
    void applyLook(bool wide) override;

private:
    void buildFields(const S &s);

    PhoneEditingController *m_phone = nullptr;
    AppForm *m_form = nullptr;
    QLabel *m_welcome = nullptr;
    QLabel *m_subtitle = nullptr;
    AppField *m_name = nullptr;
    PhoneField *m_phoneField = nullptr;
    AppField *m_email = nullptr;
    BirthDateField *m_birthDate = nullptr;
    GenderChoice *m_gender = nullptr;
    AppField *m_clinic = nullptr;
    AppField *m_password = nullptr;
    AppField *m_confirm = nullptr;
    GoldButton *m_submit = nullptr;
    QPushButton *m_login = nullptr;
};
