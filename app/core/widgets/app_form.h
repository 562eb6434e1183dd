#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>

class QLabel;
class QVBoxLayout;

// A field of a form: a widget whose value can be checked, with the error text shown in red under
// it. Subclasses put their editor into editorLayout() and answer check(); AppField is the text
// field, other editors (the telephone field) derive from this too so one AppForm checks them all.
//
// Once a field has shown an error it checks itself again as the user edits it (call
// revalidateIfShowingError() from the editor's change signal), so the red text goes away as soon
// as the value is right and no sooner.
class FormField : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormField)

public:
    // Runs the check, shows or clears the error text; true when the value is acceptable.
    bool validate();
    // Shows `error` under the field (an empty text clears it), as a server's verdict on a field
    // would be shown.
    void setErrorText(const QString &error);
    QString errorText() const { return m_error; }
    bool hasError() const { return !m_error.isEmpty(); }

    // Gives the keyboard focus to the editor (the form calls this on the first invalid field).
    virtual void focusEditor() = 0;

Q_SIGNALS:
    void errorTextChanged(const QString &error);

protected:
    explicit FormField(QWidget *parent);
    // The verdict on the current value: an error text, or nothing when it is acceptable.
    virtual std::optional<QString> check() const = 0;
    // Called when the error text appears or goes, to recolour the outline.
    virtual void errorStateChanged() {}
    void revalidateIfShowingError();
    QVBoxLayout *editorLayout() const { return m_editorLayout; }

private:
    QVBoxLayout *m_editorLayout = nullptr;
    QLabel *m_errorLabel = nullptr;
    QString m_error;
};

// The fields of one form, checked together when the user saves:
//
//     m_form = new AppForm(this);
//     m_form->addFields({m_name, m_phone, m_age});   // in the order they are shown
//     ...
//     if (!m_form->validate())
//         return;                // every invalid field shows its error; the first has the focus
//
// Every field is checked (all errors show at once); the first invalid one in the order given
// gets the focus and is scrolled into view. Hidden fields are skipped; a destroyed field drops
// out by itself.
class AppForm final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppForm)

public:
    explicit AppForm(QObject *parent = nullptr);

    void addField(FormField *field);
    void addFields(std::initializer_list<FormField *> fields);

    bool validate();
    void clearErrors();
    // The first field showing an error, in form order; null when none does.
    FormField *firstInvalid() const;

private:
    QList<QPointer<FormField>> m_fields;
};
