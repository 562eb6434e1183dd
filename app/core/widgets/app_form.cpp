/*
 * Lays out a form field as a column, with the subclass's editor layout on top and a hidden,
 * word-wrapped error label below it. validate() runs the subclass's check() and passes the result
 * to setErrorText(), which updates the label. setErrorText() calls errorStateChanged() only when
 * an error appears or goes away, and it emits errorTextChanged on every real change of text.
 * AppForm keeps guarded pointers to its fields in the order they were added. Its validate() checks
 * every visible field, then focuses the first failing one and scrolls it into view inside the
 * nearest scroll area.
 */
#include "core/widgets/app_form.h"

#include "core/theme/app_theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The editor layout is made without a parent; it gets one when it is added to the column below.
FormField::FormField(QWidget *parent)
    : QWidget(parent)
    , m_editorLayout(new QVBoxLayout)
    , m_errorLabel(new QLabel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_editorLayout->setContentsMargins(0, 0, 0, 0);
    m_editorLayout->setSpacing(0);
    column->addLayout(m_editorLayout);

    m_errorLabel->setObjectName(u"fieldError"_s);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(AppFont::cairo(12, 600));
    m_errorLabel->setContentsMargins(12, 0, 12, 0);
    m_errorLabel->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setTextRole(m_errorLabel, TextRole::Error);
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool FormField::validate()
{
    const std::optional<QString> error = check();
    // An acceptable value yields an empty text, so validating also clears any error already shown.
    setErrorText(error.value_or(QString()));
    return !error;
}

void FormField::setErrorText(const QString &error)
{
    // Setting the same text again does nothing and emits nothing, so validating a wrong value
    // twice signals only once.
    if (error == m_error)
        return;
    // Read before m_error changes, so only a switch between no error and some error reaches
    // errorStateChanged. Going from "Required" to "Too short" only emits errorTextChanged.
    const bool hadError = hasError();
    m_error = error;
    m_errorLabel->setText(error);
    m_errorLabel->setVisible(!error.isEmpty());
    if (hadError != hasError())
        errorStateChanged();
    Q_EMIT errorTextChanged(error);
}

void FormField::revalidateIfShowingError()
{
    // A field showing no error is not checked while the user edits it, so a half-typed value never
    // turns red early.
    if (hasError())
        validate();
}

// ---------------------------------------------------------------------------------------------

AppForm::AppForm(QObject *parent)
    : QObject(parent)
{}

void AppForm::addField(FormField *field)
{
    // Null fields and repeats are ignored, so form order is the order of first addition.
    if (field && !m_fields.contains(field))
        m_fields.append(field);
}

void AppForm::addFields(std::initializer_list<FormField *> fields)
{
    for (FormField *field : fields)
        addField(field);
}

bool AppForm::validate()
{
    FormField *first = nullptr;
    for (const QPointer<FormField> &field : std::as_const(m_fields)) {
        // A destroyed field reads as null through QPointer. Checking visibility against the
        // field's own window also skips fields hidden by an ancestor, even before that window is
        // shown.
        if (!field || !field->isVisibleTo(field->window()))
            continue;
        // There is no early exit, so every field shows its error at once; first keeps the earliest
        // failing field in form order.
        if (!field->validate() && !first)
            first = field;
    }
    if (!first)
        return true;
    first->focusEditor();
    // Only the nearest enclosing QScrollArea scrolls, with margins of 16 px across and 24 px down
    // around the field.
    for (QWidget *w = first->parentWidget(); w; w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->ensureWidgetVisible(first, 16, 24);
            break;
        }
    }
    return false;
}

void AppForm::clearErrors()
{
    for (const QPointer<FormField> &field : std::as_const(m_fields)) {
        if (field)
            field->setErrorText(QString());
    }
}

// Unlike validate(), this neither re-checks nor skips hidden fields; it only reads the errors
// already shown.
FormField *AppForm::firstInvalid() const
{
    for (const QPointer<FormField> &field : m_fields) {
        if (field && field->hasError())
            return field;
    }
    return nullptr;
}
