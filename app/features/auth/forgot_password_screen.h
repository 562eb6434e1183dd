#pragma once

#include "features/auth/auth_form_page.h"

#include <QCoroTask>

class AppForm;
class GoldButton;
class LoginIdentifierField;
class PhoneEditingController;
class ParagraphLabel;
class QLabel;

// The password-recovery page ("/forgot"): asks the server to send a reset link to an e-mail
// address or, for a telephone number, over WhatsApp. One step: the request goes, the same neutral
// confirmation shows whether or not an account matches, and the page stays with the entry kept.
class ForgotPasswordScreen final : public AuthFormPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForgotPasswordScreen)

public:
    static constexpr int formWidth = 440;

    explicit ForgotPasswordScreen(QWidget *parent = nullptr);
    ~ForgotPasswordScreen() override;

    bool isBusy() const { return m_busy; }
    bool isPhoneMode() const { return m_phoneMode; }
    LoginIdentifierField *identifier() const { return m_identifier; }
    PhoneEditingController *phoneController() const { return m_phone; }
    GoldButton *sendButton() const { return m_send; }

    // Checks the entry, then sends the reset request; one at a time.
    QCoro::Task<> send();

protected:
    void applyLook(bool wide) override;

private:
    // The entry's error text, or nothing when it can be sent.
    std::optional<QString> entryError() const;
    void setBusy(bool busy);

    PhoneEditingController *m_phone = nullptr;
    AppForm *m_form = nullptr;
    QLabel *m_welcome = nullptr;
    QLabel *m_subtitle = nullptr;
    ParagraphLabel *m_hint = nullptr;
    LoginIdentifierField *m_identifier = nullptr;
    GoldButton *m_send = nullptr;
    bool m_phoneMode = false;
    bool m_busy = false;
};
