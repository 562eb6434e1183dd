#pragma once

#include "core/widgets/app_form.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;

// A labelled drop-down of a form: the label above, the choices in a box of the fields' look, an
// optional muted hint under it, and the form's error text in red. Values travel as QVariant; an
// invalid value means nothing is chosen (the box then shows the label as its placeholder).
class ChoiceField final : public FormField
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChoiceField)

public:
    using Validator = std::function<std::optional<QString>(const QVariant &value)>;
    using Choice = std::pair<QVariant, QString>;

    explicit ChoiceField(const QString &label, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    // Replaces the choices; `selected` is shown when it is among them, else nothing is.
    void setChoices(const QList<Choice> &choices, const QVariant &selected);
    QVariant value() const;
    QList<Choice> choices() const { return m_choices; }
    // A line under the box (empty: none).
    void setHint(const QString &hint);
    QString hint() const;
    void setValidator(Validator validator) { m_validator = std::move(validator); }
    QComboBox *comboBox() const { return m_box; }

    void focusEditor() override;

Q_SIGNALS:
    // The user chose a value.
    void chosen(const QVariant &value);

protected:
    std::optional<QString> check() const override;
    void errorStateChanged() override;
    void changeEvent(QEvent *event) override;

private:
    // Repaints the box for the error state.
    void restyle();

    QLabel *m_label = nullptr;
    QComboBox *m_box = nullptr;
    QLabel *m_hint = nullptr;
    QList<Choice> m_choices;
    Validator m_validator;
};
