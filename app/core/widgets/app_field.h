#pragma once

#include "core/theme/app_theme.h"
#include "core/widgets/app_form.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QHBoxLayout;
class QPainter;

// What a field's outline shows: where it sits and how the user is using it.
struct FieldFrameState
{
    bool onDarkPane = false; // inside the dark sign-in pane, whose look holds in both themes
    bool focused = false;
    bool error = false;
    bool enabled = true;
};

// Paints the rounded outline and fill of a single-line field (AppField, PhoneField) into `rect`
// and returns the field colours it used, for the label and hint drawn on top.
AppTheme::Fields paintFieldFrame(QPainter &p, const QRect &rect, const FieldFrameState &state);

// What a field shows besides its text. A field that holds text always names itself: its label
// floats, small, above the text. Off the dark sign-in pane the label of an empty field stands in
// the editor, focused or not; on the pane it floats with the focus too, and the hint stands in
// the empty focused editor.
struct FieldLabels
{
    QString inlineText; // drawn where the text goes; empty for none
    bool inlineIsLabel = true;
    QString floating; // drawn small at the top of the field; empty for none
};
FieldLabels fieldLabels(
    const QString &label, const QString &hint, bool empty, bool focused, bool onDarkPane);
// The floating label: weight 700 in the fields' floating colour, along the top of
// `editorArea`'s column.
void paintFloatingLabel(QPainter &p,
                        const QRect &editorArea,
                        const QString &label,
                        Qt::Alignment horizontal,
                        const QColor &color);
// How far the text of a single line moves down under a floating label; a multi-line field's
// text moves down by the label's own height.
inline constexpr int floatingLabelShift = 8;

struct AppFieldOptions
{
    QString hint;
    bool obscure = false; // a password: one line, hidden behind dots, with the eye button
    int maxLines = 1;     // above 1 the field grows with its text up to this many lines
    int minLines = 1;     // a multi-line field is this many lines high even while empty
    bool readOnly = false;
    Qt::InputMethodHints inputHints = Qt::ImhNone; // the keyboard type
    bool autocorrect = true;
    bool enableSuggestions = true;
};

// The labelled text field of every form. The label sits inside the empty field at the start and
// floats above the text once the field holds some, so a filled form still says which field is
// which; it stays the field's accessible name. A single-line field is exactly 56 high; a
// multi-line one starts at 56 and grows with its text. The outline turns gold with the focus and
// red while an error shows (also with the focus).
//
// The one flag the field keeps is `hidden`, for an obscured field: the eye button shows or hides
// the password.
//
//     auto *email = new AppField(s(u"email"), {.inputHints = Qt::ImhEmailCharactersOnly}, this);
//     email->setValidator([s](const QString &v) {
//         return FieldValidators::email(v, s(u"required"), s(u"invalidEmail")); });
class AppField final : public FormField
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppField)

public:
    using Validator = std::function<std::optional<QString>(const QString &)>;

    explicit AppField(const QString &label,
                      const AppFieldOptions &options = {},
                      QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    QString hint() const { return m_options.hint; }
    void setValidator(Validator validator) { m_validator = std::move(validator); }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_options.readOnly; }
    // A component at the end of the field (a clear or pick button); an obscured field shows its
    // eye there instead.
    void setSuffix(QWidget *suffix);
    // A component at the start of the field, before the text (a search mark).
    void setPrefix(QWidget *prefix);

    bool isObscured() const { return m_options.obscure; }
    bool isPasswordHidden() const { return m_hidden; }
    // Whether the field paints the dark look of the sign-in form pane it sits in.
    bool isOnDarkPane() const { return m_onDarkPane; }
    void setPasswordHidden(bool hidden);
    int maxLines() const { return m_options.maxLines; }

    // The editor: a QLineEdit for one line, a QPlainTextEdit for several; the other is null.
    QLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *textEdit() const { return m_multi; }

    void focusEditor() override;

    // The eye's tooltips, fixed texts in both interface languages.
    static QString showPasswordTip();
    static QString hidePasswordTip();

Q_SIGNALS:
    void textChanged(const QString &text);
    // A click on the field (or Enter/Space on a read-only one): the pickers open from here.
    void tapped();

protected:
    std::optional<QString> check() const override;
    void errorStateChanged() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    class Frame;
    void updatePlaceholder();
    void followTextDirection();
    void updateEye();
    void fitHeight();
    void followPane();

    QString m_label;
    AppFieldOptions m_options;
    Validator m_validator;
    bool m_hidden = true;
    bool m_onDarkPane = false;
    int m_textShift = 0; // how far a multi-line text sits lower under the floating label
    std::optional<Qt::LayoutDirection> m_textDirection; // of a single line, once told
    Frame *m_frame = nullptr;
    QHBoxLayout *m_row = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QToolButton *m_eye = nullptr;
    QPointer<QWidget> m_suffix;
    QPointer<QWidget> m_prefix;
};
