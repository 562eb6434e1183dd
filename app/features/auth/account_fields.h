#pragma once

#include "core/l10n/app_strings.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>

class AppField;
class AppForm;
class GoldButton;
class SessionView;
class QButtonGroup;
class QLabel;
class QRadioButton;
class QToolButton;

// The optional date of birth of the registration and profile-completion forms: a read-only field
// with a calendar button. A click opens the date picker, whose last day is yesterday; a chosen
// date shows as "yyyy-MM-dd"; dismissing the picker changes nothing.
class BirthDateField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BirthDateField)

public:
    BirthDateField(const S &s, QWidget *parent = nullptr);
    ~BirthDateField() override;

    const std::optional<QDate> &date() const { return m_date; }
    void setDate(const std::optional<QDate> &date);
    AppField *field() const { return m_field; }

    // White at 70 % on the dark sign-in pane, the muted colour elsewhere.
    void setOnDarkPane(bool dark);

    // Opens the picker and keeps what it answers.
    QCoro::Task<> pick();

Q_SIGNALS:
    void dateChanged();

private:
    void paintIcon();

    AppField *m_field = nullptr;
    QToolButton *m_calendar = nullptr;
    std::optional<QDate> m_date;
    bool m_dark = false;
    bool m_picking = false;
};

// The gender of the two forms: its label and the pair "male" / "female" side by side.
class GenderChoice final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GenderChoice)

public:
    GenderChoice(const S &s, QWidget *parent = nullptr);
    ~GenderChoice() override;

    // "male" or "female".
    QString gender() const;
    void setGender(const QString &gender);
    QRadioButton *button(const QString &gender) const;

    // White labels on the dark sign-in pane.
    void setOnDarkPane(bool dark);

private:
    QLabel *m_label = nullptr;
    QRadioButton *m_male = nullptr;
    QRadioButton *m_female = nullptr;
    QButtonGroup *m_group = nullptr;
};

// The submit of the two forms: the form is checked, then sent to the session with the button
// busy, one request at a time; a failure shows as a flash. Success needs nothing here: the
// router's redirect follows the session's change.
namespace AccountSubmit {

using Send = std::function<QCoro::Task<>(SessionView &session)>;

// Does nothing while `button` is busy or while `form` has an error; without a session the button
// is busy for a moment and nothing is sent.
QCoro::Task<> run(QWidget *page, AppForm *form, GoldButton *button, Send send);

// Starts `submit` on a click of `button` and on Enter in each of `fields`; `what` names the task
// in the log of an escaped failure.
void startOn(QWidget *page,
             GoldButton *button,
             std::initializer_list<AppField *> fields,
             std::function<QCoro::Task<>()> submit,
             const char *what);

} // namespace AccountSubmit
