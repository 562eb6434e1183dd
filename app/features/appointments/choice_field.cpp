/*
 * A labelled drop-down form field: a muted label, a combo box of value and text choices, and a
 * wrapped hint line hidden until it has text. A user's pick first calls revalidateIfShowingError,
 * then emits chosen with the picked item's data. check() passes the current value, or an empty
 * QVariant when none is current, to the validator when one is set. Error-state, palette and style
 * changes all rebuild the box's style sheet from the current theme.
 */
#include "features/appointments/choice_field.h"

#include "core/theme/app_theme.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ChoiceField::ChoiceField(const QString &label, QWidget *parent)
    : FormField(parent)
    , m_label(new QLabel(label, this))
    , m_box(new QComboBox(this))
    , m_hint(new QLabel(this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(AppFont::cairo(13, 600));
    m_label->setContentsMargins(4, 0, 4, 4);
    setTextRole(m_label, TextRole::Muted);
    m_box->setObjectName(u"choiceBox"_s);
    m_box->setFont(AppFont::cairo(15, 500));
    // The label doubles as the placeholder the box shows while no item is current.
    m_box->setPlaceholderText(label);
    m_box->setAccessibleName(label);
    m_box->setFixedHeight(AppTheme::current().fields.height);
    m_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_box->setMaxVisibleItems(12);
    m_hint->setObjectName(u"choiceHint"_s);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setFont(AppFont::cairo(12, 600));
    m_hint->setContentsMargins(12, 4, 12, 0);
    setTextRole(m_hint, TextRole::Muted);
    m_hint->hide();
    editorLayout()->addWidget(m_label);
    editorLayout()->addWidget(m_box);
    editorLayout()->addWidget(m_hint);
    setFocusProxy(m_box);
    // activated comes only from user interaction, so setChoices never leads to chosen being
    // emitted.
    connect(m_box, &QComboBox::activated, this, [this](int index) {
        revalidateIfShowingError();
        Q_EMIT chosen(m_box->itemData(index));
    });
    restyle();
}

void ChoiceField::setLabel(const QString &label)
{
    m_label->setText(label);
    m_box->setPlaceholderText(label);
    m_box->setAccessibleName(label);
}

void ChoiceField::setChoices(const QList<Choice> &choices, const QVariant &selected)
{
    // Blocking keeps clear() and setCurrentIndex() from emitting the box's change signals while
    // the list is rebuilt.
    const QSignalBlocker blocker(m_box);
    m_choices = choices;
    m_box->clear();
    for (const auto &[value, text] : choices)
        m_box->addItem(text, value);
    // findData gives -1 for a value not among the choices, so choices {1, 2} with selected 3 leave
    // no item current, just as an invalid selected does.
    m_box->setCurrentIndex(selected.isValid() ? m_box->findData(selected) : -1);
}

QVariant ChoiceField::value() const
{
    // With no current item the result is an empty QVariant, which check() hands to the validator
    // as it is.
    return m_box->currentIndex() < 0 ? QVariant() : m_box->currentData();
}

void ChoiceField::setHint(const QString &hint)
{
    m_hint->setText(hint);
    // An empty hint hides the line so it takes no space below the box.
    m_hint->setVisible(!hint.isEmpty());
}

QString ChoiceField::hint() const
{
    return m_hint->text();
}

void ChoiceField::focusEditor()
{
    m_box->setFocus(Qt::OtherFocusReason);
}

std::optional<QString> ChoiceField::check() const
{
    // Without a validator every value passes, including none.
    return m_validator ? m_validator(value()) : std::nullopt;
}

void ChoiceField::errorStateChanged()
{
    restyle();
}

void ChoiceField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
    FormField::changeEvent(event);
}

// The outline and fill of the text fields: gold with the focus, red while an error shows.
void ChoiceField::restyle()
{
    const AppTheme::Fields &f = AppTheme::current().fields;
    const QString border = (hasError() ? f.errorBorder : f.border).name(QColor::HexArgb);
    const QString focus = (hasError() ? f.errorBorder : f.focusedBorder).name(QColor::HexArgb);
    const QString sheet
        = u"QComboBox#choiceBox { background: %1; color: %2; border: 1.5px solid %3; "
          u"border-radius: 12px; padding: 0px 12px; }"
          u"QComboBox#choiceBox:focus { border-color: %4; }"
          u"QComboBox#choiceBox::drop-down { border: none; width: 32px; }"_s
              .arg(f.fill.name(QColor::HexArgb),
                   AppTheme::current().fg().name(QColor::HexArgb),
                   border,
                   focus);
    // Comparing first skips re-applying an identical sheet on repeated palette or style events.
    if (m_box->styleSheet() != sheet)
        m_box->setStyleSheet(sheet);
}
