#include "core/widgets/app_field.h"

#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/theme/dark_pane.h"
#include "core/widgets/app_icons.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
constexpr int fieldHeight = 56;
constexpr int sidePadding = 14;
constexpr int multiPadding = 14; // above and below the text of a multi-line field
constexpr int editorPx = 15;
constexpr int multiLabelShift = 14; // the floating label's line, less the padding it sits in
} // namespace

AppTheme::Fields paintFieldFrame(QPainter &p, const QRect &rect, const FieldFrameState &state)
{
    // The dark sign-in pane keeps its own field look whatever the app theme.
    const AppTheme::Fields f = state.onDarkPane ? DarkPane::fields() : AppTheme::current().fields;
    const qreal width = state.onDarkPane && state.focused ? 1.6 : f.borderWidth;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = width / 2;
    const QRectF r = QRectF(rect).adjusted(half, half, -half, -half);
    QColor border = f.border;
    if (state.error)
        border = f.errorBorder;
    else if (state.focused)
        border = f.focusedBorder;
    // The pane's outline is white at 10 % on an enabled field and at 8 % otherwise.
    if (state.onDarkPane && !state.enabled && !state.error)
        border = AppPalette::withOpacity(AppPalette::white, 0.08);
    QColor fill = f.fill;
    if (!state.enabled)
        fill.setAlphaF(0.6f);
    p.setPen(QPen(border, width));
    p.setBrush(fill);
    p.drawRoundedRect(r, f.radius, f.radius);
    p.restore();
    return f;
}

FieldLabels fieldLabels(
    const QString &label, const QString &hint, bool empty, bool focused, bool onDarkPane)
{
    FieldLabels shown;
    if (!empty || (onDarkPane && focused)) {
        shown.floating = label;
        if (empty && focused && !hint.isEmpty()) {
            shown.inlineText = hint;
            shown.inlineIsLabel = false;
        }
        return shown;
    }
    if (empty)
        shown.inlineText = label;
    return shown;
}

void paintFloatingLabel(QPainter &p,
                        const QRect &editorArea,
                        const QString &label,
                        Qt::Alignment horizontal,
                        const QColor &color)
{
    const QFont font = AppFont::cairo(12, 700);
    const QFontMetrics fm(font);
    const QRect box(editorArea.left(), 5, editorArea.width(), fm.height());
    p.save();
    p.setFont(font);
    p.setPen(color);
    p.drawText(box,
               horizontal | Qt::AlignTop | Qt::TextSingleLine,
               fm.elidedText(label, Qt::ElideRight, box.width()));
    p.restore();
}

// The outline, the fill and the label drawn behind a transparent editor.
class AppField::Frame final : public QWidget
{
public:
    explicit Frame(AppField *field)
        : QWidget(field)
        , m_field(field)
    {
        setAttribute(Qt::WA_Hover);
    }

    QRect editorRect; // where the label is drawn: the editor's text area
    bool focused = false;
    QString placeholder;
    bool placeholderIsLabel = true;
    QString floating;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // A painter that draws through a graphics effect (the wide sign-in card's shadow) starts
        // without a direction, and the label's leading side would be the left one.
        p.setLayoutDirection(layoutDirection());
        const AppTheme::Fields f = paintFieldFrame(p,
                                                   rect(),
                                                   {.onDarkPane = m_field->m_onDarkPane,
                                                    .focused = focused,
                                                    .error = m_field->hasError(),
                                                    .enabled = m_field->isEnabled()});

        if (!floating.isEmpty())
            paintFloatingLabel(p, editorRect, floating, Qt::AlignLeading, f.floatingLabel);
        if (placeholder.isEmpty())
            return;
        const bool isLabel = placeholderIsLabel;
        QFont font = AppFont::cairo(editorPx, isLabel ? f.labelWeight : 400);
        p.setFont(font);
        p.setPen(isLabel ? f.label : f.hint);
        const QFontMetrics fm(font);
        const int flags = Qt::AlignLeading | Qt::TextSingleLine
                          | (m_field->maxLines() > 1 ? Qt::AlignTop : Qt::AlignVCenter);
        p.drawText(editorRect,
                   flags,
                   fm.elidedText(placeholder, Qt::ElideRight, editorRect.width()));
    }

private:
    AppField *m_field = nullptr;
};

AppField::AppField(const QString &label, const AppFieldOptions &options, QWidget *parent)
    : FormField(parent)
    , m_label(label)
    , m_options(options)
    , m_frame(new Frame(this))
    , m_row(new QHBoxLayout(m_frame))
{
    if (m_options.obscure || m_options.maxLines < 1)
        m_options.maxLines = 1;
    setObjectName(u"appField"_s);
    setAccessibleName(label);
    editorLayout()->addWidget(m_frame);

    m_row->setSpacing(4);
    if (m_options.maxLines == 1) {
        m_row->setContentsMargins(sidePadding, 0, 6, 0);
        m_line = new QLineEdit(m_frame);
        m_line->setObjectName(u"fieldEditor"_s);
        m_line->setProperty("appFieldEditor", true);
        m_line->setFrame(false);
        m_line->setFont(AppFont::cairo(editorPx, 500));
        m_line->setAccessibleName(label);
        m_line->setReadOnly(m_options.readOnly);
        m_line->setInputMethodHints(m_options.inputHints);
        m_line->installEventFilter(this);
        m_row->addWidget(m_line, 1);
        connect(m_line, &QLineEdit::textChanged, this, [this](const QString &text) {
            followTextDirection();
            updatePlaceholder();
            revalidateIfShowingError();
            Q_EMIT textChanged(text);
        });
        m_frame->setFixedHeight(fieldHeight);
    } else {
        m_row->setContentsMargins(sidePadding - 2, multiPadding - 4, 6, multiPadding - 4);
        m_multi = new QPlainTextEdit(m_frame);
        m_multi->setObjectName(u"fieldEditor"_s);
        m_multi->setProperty("appFieldEditor", true);
        m_multi->setFrameShape(QFrame::NoFrame);
        m_multi->setFont(AppFont::cairo(editorPx, 500));
        m_multi->setAccessibleName(label);
        m_multi->setReadOnly(m_options.readOnly);
        m_multi->setInputMethodHints(m_options.inputHints);
        m_multi->setTabChangesFocus(true);
        m_multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_multi->viewport()->setAutoFillBackground(false);
        m_multi->document()->setDocumentMargin(2);
        m_multi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_multi->installEventFilter(this);
        m_multi->viewport()->installEventFilter(this);
        m_row->addWidget(m_multi, 1);
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            updatePlaceholder();
            fitHeight();
            revalidateIfShowingError();
            Q_EMIT textChanged(m_multi->toPlainText());
        });
        fitHeight();
    }
    if (!m_options.autocorrect || !m_options.enableSuggestions) {
        QWidget *editor = m_line ? static_cast<QWidget *>(m_line) : m_multi;
        editor->setInputMethodHints(editor->inputMethodHints() | Qt::ImhNoPredictiveText);
    }
    setFocusProxy(m_line ? static_cast<QWidget *>(m_line) : m_multi);

    if (m_options.obscure) {
        m_eye = new QToolButton(m_frame);
        m_eye->setObjectName(u"passwordEye"_s);
        m_eye->setAutoRaise(true);
        m_eye->setCursor(Qt::PointingHandCursor);
        m_eye->setFixedSize(40, 40);
        m_eye->setIconSize(QSize(22, 22));
        m_eye->setFocusPolicy(Qt::TabFocus);
        m_row->addWidget(m_eye, 0, Qt::AlignVCenter);
        connect(m_eye, &QToolButton::clicked, this, [this] { setPasswordHidden(!m_hidden); });
        updateEye();
    }
    updatePlaceholder();
    connect(ThemeNotifier::instance(), &ThemeNotifier::themeChanged, this, &AppField::followPane);
}

void AppField::followPane()
{
    const bool onPane = DarkPane::contains(this);
    if (onPane == m_onDarkPane)
        return;
    m_onDarkPane = onPane;
    updatePlaceholder();
}

bool AppField::event(QEvent *event)
{
    // The pane is an ancestor a few levels up; a form moved between frames is shown again.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        followPane();
    return FormField::event(event);
}

QString AppField::showPasswordTip()
{
    return u"إظهار كلمة المرور"_s;
}

QString AppField::hidePasswordTip()
{
    return u"إخفاء كلمة المرور"_s;
}

QString AppField::text() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void AppField::setText(const QString &text)
{
    if (m_line)
        m_line->setText(text);
    else
        m_multi->setPlainText(text);
}

void AppField::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    (m_line ? static_cast<QWidget *>(m_line) : m_multi)->setAccessibleName(label);
    updatePlaceholder();
}

void AppField::setReadOnly(bool readOnly)
{
    m_options.readOnly = readOnly;
    if (m_line)
        m_line->setReadOnly(readOnly);
    else
        m_multi->setReadOnly(readOnly);
}

void AppField::setSuffix(QWidget *suffix)
{
    if (m_options.obscure) {
        // The eye owns the end of a password field.
        if (suffix)
            suffix->hide();
        return;
    }
    if (m_suffix)
        m_suffix->deleteLater();
    m_suffix = suffix;
    if (!suffix)
        return;
    suffix->setParent(m_frame);
    suffix->setMinimumSize(40, 40);
    m_row->addWidget(suffix, 0, Qt::AlignVCenter);
    suffix->show();
}

void AppField::setPrefix(QWidget *prefix)
{
    if (m_prefix)
        m_prefix->deleteLater();
    m_prefix = prefix;
    if (!prefix)
        return;
    prefix->setParent(m_frame);
    prefix->setMinimumSize(24, 40);
    m_row->insertWidget(0, prefix, 0, Qt::AlignVCenter);
    prefix->show();
    updatePlaceholder();
}

void AppField::setPasswordHidden(bool hidden)
{
    if (!m_options.obscure)
        return;
    m_hidden = hidden;
    updateEye();
}

void AppField::updateEye()
{
    m_line->setEchoMode(m_hidden ? QLineEdit::Password : QLineEdit::Normal);
    const QColor darkGold = QColor::fromRgba(AppPalette::darkGold);
    m_eye->setIcon(appIcon(m_hidden ? AppIconKind::Eye : AppIconKind::EyeOff, darkGold, 22));
    const QString tip = m_hidden ? showPasswordTip() : hidePasswordTip();
    m_eye->setToolTip(tip);
    m_eye->setAccessibleName(tip);
}

void AppField::focusEditor()
{
    QWidget *editor = m_line ? static_cast<QWidget *>(m_line) : m_multi;
    editor->setFocus(Qt::OtherFocusReason);
}

std::optional<QString> AppField::check() const
{
    if (!m_validator)
        return std::nullopt;
    return m_validator(text());
}

void AppField::errorStateChanged()
{
    m_frame->update();
}

bool AppField::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *editor = m_line ? static_cast<QWidget *>(m_line) : m_multi;
    const bool isEditor = watched == editor || (m_multi && watched == m_multi->viewport());
    if (isEditor) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            m_frame->focused = editor->hasFocus();
            updatePlaceholder();
            break;
        case QEvent::MouseButtonRelease:
            Q_EMIT tapped();
            break;
        case QEvent::KeyPress:
            if (m_options.readOnly) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                    Q_EMIT tapped();
                    return true;
                }
            }
            break;
        case QEvent::Resize:
            updatePlaceholder();
            break;
        default:
            break;
        }
    }
    return FormField::eventFilter(watched, event);
}

void AppField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::LayoutDirectionChange)
        m_frame->update();
    if (event->type() == QEvent::LayoutDirectionChange)
        followTextDirection();
    FormField::changeEvent(event);
}

namespace {

// The reading direction a text's own letters give it: one direction when all its letters read
// that way, none when it mixes both ("MB1 — أنسية دهليزية") or has no letters at all (an amount,
// a date, a telephone number).
std::optional<Qt::LayoutDirection> ownDirection(const QString &text)
{
    bool leftToRight = false;
    bool rightToLeft = false;
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirL:
            leftToRight = true;
            break;
        case QChar::DirR:
        case QChar::DirAL:
            rightToLeft = true;
            break;
        default:
            break;
        }
    }
    if (leftToRight == rightToLeft)
        return std::nullopt;
    return leftToRight ? Qt::LeftToRight : Qt::RightToLeft;
}

} // namespace

// A line edit takes its reading direction from the first letter of its text, so a canal shown as
// "MB1 — أنسية دهليزية أولى" on an Arabic page read left to right, the code apart from its
// name. A text of both directions is laid out in the field's direction, as labels are; a text of
// one direction keeps its own (a Latin name stays left to right); an empty one, or one without
// letters (an amount, a date), the field's.
// The key of the direction is the line edit's one way to be told.
void AppField::followTextDirection()
{
    if (!m_line)
        return;
    const QString text = m_line->text();
    const Qt::LayoutDirection direction = ownDirection(text).value_or(layoutDirection());
    if (m_textDirection == direction)
        return;
    m_textDirection = direction;
    QKeyEvent key(QEvent::KeyPress,
                  direction == Qt::RightToLeft ? Qt::Key_Direction_R : Qt::Key_Direction_L,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(m_line, &key);
}

void AppField::updatePlaceholder()
{
    QWidget *editor = m_line ? static_cast<QWidget *>(m_line) : m_multi;
    const FieldLabels shown = fieldLabels(m_label,
                                          m_options.hint,
                                          text().isEmpty(),
                                          m_frame->focused,
                                          m_onDarkPane && m_line);
    m_frame->placeholder = shown.inlineText;
    m_frame->placeholderIsLabel = shown.inlineIsLabel;
    m_frame->floating = shown.floating;
    if (m_line) {
        const int shift = shown.floating.isEmpty() ? 0 : floatingLabelShift;
        m_row->setContentsMargins(sidePadding, shift, 6, 0);
        m_row->activate();
    } else {
        // Several lines start at the top, so they make room for the whole label above them.
        const int shift = shown.floating.isEmpty() ? 0 : multiLabelShift;
        if (shift != m_textShift) {
            m_textShift = shift;
            m_row->setContentsMargins(sidePadding - 2,
                                      multiPadding - 4 + shift,
                                      6,
                                      multiPadding - 4);
            fitHeight();
            m_row->activate();
        }
    }
    // The label lines up with the editor's text: the editor's area (already in the mirrored
    // coordinates of a right-to-left field) less the editor's own inner margin.
    QRect area = editor->geometry();
    if (m_line) {
        area.adjust(2, 0, -2, 0);
    } else {
        const int margin = int(m_multi->document()->documentMargin());
        area.adjust(margin, margin, -margin, 0);
    }
    m_frame->editorRect = area;
    m_frame->update();
}

void AppField::fitHeight()
{
    if (!m_multi)
        return;
    const QFontMetrics fm(m_multi->font());
    const int lineHeight = fm.lineSpacing();
    int lines = 0;
    const QTextDocument *doc = m_multi->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    const bool capped = lines > m_options.maxLines;
    lines = qBound(qBound(1, m_options.minLines, m_options.maxLines), lines, m_options.maxLines);
    // The first line fits the 56 of a single-line field; each further one adds a line. Past
    // maxLines the text scrolls.
    const int margins = 2 * (multiPadding - 4) + 2 * int(m_multi->document()->documentMargin()) + 2
                        + m_textShift;
    const int height = qMax(fieldHeight, lines * lineHeight + margins);
    m_multi->setVerticalScrollBarPolicy(capped ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_frame->setFixedHeight(height);
}
