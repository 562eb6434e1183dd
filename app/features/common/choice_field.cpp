/*
 * Builds the form's drop-down field: a ChoiceBox, which is a QComboBox that paints its own
 * outline, text and chevron, sits between a label and an optional hint inside a FormField. The
 * field passes its error state to the box as the "fieldError" property through restyle(), and the
 * box reads that property on each paint. An accessibility factory, installed at application start,
 * gives every ChoiceBox an interface whose name stays the label while the chosen text is reported
 * as the value. The user's choices flow from the box's activated signal to a revalidation and the
 * chosen() signal, while setChoices() fills the box without emitting anything.
 */
#include "features/common/choice_field.h"

#include "core/theme/app_theme.h"

#include "core/widgets/app_icons.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The box in the outline and fill of the text fields (gold with the focus, red while an error
// shows), the chosen text or the label at the start of the line and a chevron at its end.
class ChoiceBox final : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

protected:
    // Esc while the list is open closes the list and nothing else, also where the key reaches
    // the box rather than its list.
    bool event(QEvent *event) override
    {
        // Accepting the shortcut override keeps Esc from triggering a window or dialog shortcut
        // and has it delivered as a key press instead, which keyPressEvent below turns into
        // closing the list.
        if (event->type() == QEvent::ShortcutOverride && view()->isVisible()
            && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel)) {
            event->accept();
            return true;
        }
        return QComboBox::event(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // This applies only while the list is open; a closed box hands Esc to QComboBox and from
        // there to its parents.
        if (view()->isVisible() && event->matches(QKeySequence::Cancel)) {
            hidePopup();
            event->accept();
            return;
        }
        QComboBox::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = AppTheme::current();
        const AppTheme::Fields &f = theme.fields;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool error = property("fieldError").toBool();
        // An error wins over focus, so a focused field that shows an error keeps the red outline.
        const QColor border = error ? f.errorBorder : hasFocus() ? f.focusedBorder : f.border;
        // The pen is centred on the path, so an inset of half its width keeps the whole stroke
        // inside the widget; a 2 px border, for example, is drawn on a rect inset by 1.
        const qreal inset = f.borderWidth / 2;
        p.setPen(QPen(border, f.borderWidth));
        p.setBrush(f.fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), f.radius, f.radius);

        const Qt::LayoutDirection direction = layoutDirection();
        // The chevron takes the last 40 px of the line, and visualRect mirrors that rect to the
        // left edge in a right-to-left layout.
        const QRect arrow = QStyle::visualRect(direction,
                                               rect(),
                                               QRect(width() - 40, 0, 40, height()));
        // Narrowed by 10 on each side, the chevron is drawn in a box 20 px wide.
        paintAppIcon(p, AppIconKind::ChevronDown, QRectF(arrow).adjusted(10, 0, -10, 0), f.label);
        // The text runs from 14 px in to where the chevron begins, so a 300 px box leaves 246 px,
        // mirrored like the chevron in right-to-left.
        const QRect textRect = QStyle::visualRect(direction,
                                                  rect(),
                                                  QRect(14, 0, width() - 14 - 40, height()));
        // With no current item the placeholder, which the constructor and setLabel set to the
        // label, is drawn in the label's colour.
        const bool empty = currentIndex() < 0;
        p.setPen(empty ? f.label : theme.fg());
        p.setFont(font());
        const QString text = fontMetrics().elidedText(empty ? placeholderText() : currentText(),
                                                      Qt::ElideRight,
                                                      textRect.width());
        const Qt::Alignment start = direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        // AlignAbsolute keeps Qt from flipping the start side a second time, since `direction`
        // already chose it.
        p.drawText(textRect, start | Qt::AlignAbsolute | Qt::AlignVCenter, text);
    }
};

// Qt names a drop-down after its current text on Linux, so the field's label was lost once a
// value was chosen; here the name stays the label and the chosen text is the value. The open
// list is its child, as in Qt's own.
class ChoiceBoxAccessible final : public QAccessibleWidget
{
public:
    explicit ChoiceBoxAccessible(ChoiceBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {}

    QString text(QAccessible::Text t) const override
    {
        // While nothing is chosen no value is reported, rather than the placeholder text.
        if (t == QAccessible::Value)
            return box()->currentIndex() < 0 ? QString() : box()->currentText();
        return QAccessibleWidget::text(t);
    }
    // The single child is the popup's list view, whether or not it is open.
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        // The expanded flag follows the popup's visibility and is read at each query.
        state.expanded = box()->view()->isVisible();
        return state;
    }
    QStringList actionNames() const override
    {
        // Both added actions open the list (see doAction), and the widget's own actions follow
        // them.
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == showMenuAction() || name == pressAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    ChoiceBox *box() const { return static_cast<ChoiceBox *>(widget()); }
};

QAccessibleInterface *choiceBoxFactory(const QString &className, QObject *object)
{
    // The factory matches the exact class name, so only ChoiceBox gets this interface; any other
    // object gets null and is left to Qt's other sources of interfaces.
    if (className == QLatin1StringView(ChoiceBox::staticMetaObject.className()))
        return new ChoiceBoxAccessible(static_cast<ChoiceBox *>(object));
    return nullptr;
}

void installChoiceBoxFactory()
{
    QAccessible::installFactory(choiceBoxFactory);
}
// This runs when the application object is constructed, so the factory is in place before any
// ChoiceBox is queried.
Q_COREAPP_STARTUP_FUNCTION(installChoiceBoxFactory)

} // namespace

ChoiceField::ChoiceField(const QString &label, QWidget *parent)
    : FormField(parent)
    , m_label(new QLabel(label, this))
    , m_box(new ChoiceBox(this))
    , m_hint(new QLabel(this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(AppFont::cairo(13, 600));
    m_label->setContentsMargins(4, 0, 4, 4);
    setTextRole(m_label, TextRole::Muted);
    m_box->setObjectName(u"choiceBox"_s);
    m_box->setFont(AppFont::cairo(15, 500));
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
    // The hint stays hidden until setHint() gives it text.
    m_hint->hide();
    editorLayout()->addWidget(m_label);
    editorLayout()->addWidget(m_box);
    editorLayout()->addWidget(m_hint);
    // Focus given to the field lands on the box.
    setFocusProxy(m_box);
    // activated fires only for a choice the user makes, not for setCurrentIndex, so programmatic
    // changes neither revalidate nor emit chosen().
    connect(m_box, &QComboBox::activated, this, [this](int index) {
        revalidateIfShowingError();
        // The item's data, the value half of the Choice pair, is emitted rather than its text.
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
    // Blocking the box's signals keeps clear(), addItem() and setCurrentIndex() from emitting
    // index changes while the list is rebuilt.
    const QSignalBlocker blocker(m_box);
    m_choices = choices;
    m_box->clear();
    for (const auto &[value, text] : choices)
        m_box->addItem(text, value);
    // findData gives -1 when `selected` is not among the values, which leaves the box empty; an
    // invalid `selected` does the same without a search.
    m_box->setCurrentIndex(selected.isValid() ? m_box->findData(selected) : -1);
}

QVariant ChoiceField::value() const
{
    // An empty box yields an invalid QVariant, which is the field's "nothing chosen".
    return m_box->currentIndex() < 0 ? QVariant() : m_box->currentData();
}

void ChoiceField::setHint(const QString &hint)
{
    m_hint->setText(hint);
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
    // Without a validator the field never reports an error.
    return m_validator ? m_validator(value()) : std::nullopt;
}

void ChoiceField::errorStateChanged()
{
    restyle();
}

void ChoiceField::changeEvent(QEvent *event)
{
    // A palette change, such as a theme switch, repaints the box so its colours follow.
    if (event->type() == QEvent::PaletteChange)
        restyle();
    FormField::changeEvent(event);
}

void ChoiceField::restyle()
{
    // paintEvent reads this property to choose the red outline, and update() makes the new state
    // show at once.
    m_box->setProperty("fieldError", hasError());
    m_box->update();
}

#include "choice_field.moc"
