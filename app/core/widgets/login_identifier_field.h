#pragma once

#include "core/l10n/app_strings.h"

#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

class AppField;
class PhoneEditingController;
class PhoneField;

// The identifier of the sign-in and password-recovery pages: one field that takes an e-mail
// address or a telephone number and switches between the two by itself as the user types.
//
// In e-mail mode it is an e-mail box; as soon as what was typed looks like the start of a number
// ("0", "09", "+9", "00963..."), the digits move into a telephone field (the country taken from
// a "+" or "00" prefix) and the user types on there. Deleting the last digit, or typing a letter
// or "@" in the number input, goes back to the e-mail box, with the focus kept. The screen owns
// the mode: it is told of every switch through modeChanged and keeps the flag for its request.
// The change in height between the two is animated over 200 ms, anchored at the top.
class LoginIdentifierField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginIdentifierField)

public:
    static constexpr int animationMs = 200;

    LoginIdentifierField(bool isAr,
                         PhoneEditingController *phone,
                         const S &s,
                         bool phoneMode = false,
                         QWidget *parent = nullptr);
    ~LoginIdentifierField() override;

    bool isPhoneMode() const { return m_phoneMode; }
    // Shows the field of the mode; the screen calls this with the mode it keeps.
    void setPhoneMode(bool phoneMode);

    AppField *emailField() const { return m_email; }
    PhoneField *phoneField() const { return m_phone; }
    QString emailText() const;
    // The field of the current mode, for the screen's form.
    QWidget *currentField() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void modeChanged(bool phoneMode);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void emailEdited(const QString &text);
    void phoneChanged();
    bool phoneRawEdit(const QString &raw);
    void switchTo(bool phoneMode);
    void focusLater();
    int targetHeight() const;
    void place();

    S m_s;
    QPointer<PhoneEditingController> m_controller;
    AppField *m_email = nullptr;
    PhoneField *m_phone = nullptr;
    bool m_phoneMode = false;
    bool m_switching = false;
    // What the e-mail box held when it became a number, and the digits that made of it: a later
    // letter turns the number input back into what the user really typed.
    QString m_switchedFrom;
    QString m_switchedDigits;
    QVariantAnimation m_resize;
    int m_height = 0;
};
