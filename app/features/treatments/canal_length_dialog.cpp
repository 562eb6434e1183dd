/*
 * Builds the modal that edits one tooth's canal lengths and gives back the text to store.
 * showCanalLengthDialog places a CanalLengthDialog body in a scroll area inside a ModalDialog and
 * then waits on it. The body makes one CanalRow for each state CanalRows::open gives and keeps the
 * live rows in display order; adding, removing, Tab order and saving all walk that list. On Save
 * it collects every row's state and passes them to CanalRows::save; an error stays on screen, and
 * a value is written into a string shared with the coroutine before the dialog is accepted. The
 * coroutine reads that string only when the dialog ends accepted.
 */
#include "features/treatments/canal_length_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/glyph_icon.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/paragraph_label.h"
#include "features/treatments/canal_rows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Opaque ARGB colours: gold for the edit, save and add icons, red for the delete icon.
constexpr QRgb darkGold = 0xFF8B6914;
constexpr QRgb red = 0xFFC24545;

// Trash is used on extra rows, Check while a catalog row is being edited, Pen otherwise, and Plus
// on "add canal".
enum class RowIcon { Trash, Check, Pen, Plus };

// Outline only, with a round-capped pen 2 units wide; Check and Plus set their own wider pens.
void paintRowIcon(QPainter &p, RowIcon kind, const QColor &color)
{
    // On a 24-unit grid.
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case RowIcon::Trash:
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawPolyline(QPolygonF({{9, 6.5}, {9.5, 3.5}, {14.5, 3.5}, {15, 6.5}}));
        p.drawPolyline(QPolygonF({{6, 6.5}, {7.2, 20.5}, {16.8, 20.5}, {18, 6.5}}));
        p.drawLine(QPointF(10, 10), QPointF(10.4, 17));
        p.drawLine(QPointF(14, 10), QPointF(13.6, 17));
        break;
    case RowIcon::Check:
        p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}}));
        break;
    case RowIcon::Pen: {
        QPainterPath pen;
        pen.moveTo(4, 20);
        pen.lineTo(5, 15.5);
        pen.lineTo(15.5, 5);
        pen.lineTo(19, 8.5);
        pen.lineTo(8.5, 19);
        pen.closeSubpath();
        p.drawPath(pen);
        p.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
        break;
    }
    case RowIcon::Plus:
        p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    }
}

// The painter is scaled so the 24-unit grid fills `size` pixels: at 14 each unit is about 0.58 px,
// so a 2-unit stroke draws about 1.2 px wide.
QIcon rowIcon(RowIcon kind, const QColor &color, int size)
{
    return paintedIcon(size, [&](QPainter &p, const QRectF &) {
        p.scale(size / 24.0, size / 24.0);
        paintRowIcon(p, kind, color);
    });
}

// One canal: its name (a field while edited, else a read-only box), the delete, save or edit
// button, and its length.
class CanalRow final : public QWidget
{
public:
    // The editable name field and the read-only name box are both built here, and refresh() shows
    // one of them. The length field goes below them.
    CanalRow(const CanalRowState &state, const S &s, QWidget *parent)
        : QWidget(parent)
        , m_entry(state.entry)
        , m_editing(state.editing)
        , m_isAr(s.isAr())
    {
        setObjectName(u"canalRow_"_s + m_entry.code);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        m_prefix = new QLabel(m_entry.code + u" — "_s, this);
        m_prefix->setTextFormat(Qt::PlainText);
        m_prefix->setFont(AppFont::cairo(15, 800));
        setTextRole(m_prefix, TextRole::Heading);
        m_nameField = new AppField(s(u"canalName"), {}, this);
        m_nameField->setObjectName(u"canalName"_s);
        // The field starts from the state's name, which can differ from the entry's stored name.
        m_nameField->setText(state.name);
        m_nameBox = new AppField(s(u"canalName"), {.readOnly = true}, this);
        m_nameBox->setObjectName(u"canalNameBox"_s);
        m_nameBox->setFont(AppFont::cairo(15, 700));
        m_button = new QToolButton(this);
        m_button->setObjectName(u"canalRowButton"_s);
        m_button->setFixedSize(44, 44);
        m_button->setIconSize(QSize(14, 14));
        m_button->setAutoRaise(true);
        m_button->setCursor(Qt::PointingHandCursor);
        line->addWidget(m_prefix);
        line->addWidget(m_nameField, 1);
        line->addWidget(m_nameBox, 1);
        line->addWidget(m_button);
        column->addLayout(line);
        m_length = new AppField(s(u"canal"),
                                {.hint = s(u"optional"), .inputHints = Qt::ImhFormattedNumbersOnly},
                                this);
        m_length->setObjectName(u"canalLength"_s);
        m_length->setText(state.length);
        auto *mm = new QLabel(s(u"mm"), m_length);
        mm->setTextFormat(Qt::PlainText);
        setTextRole(mm, TextRole::Muted);
        m_length->setSuffix(mm);
        column->addWidget(m_length);
        m_texts = {s(u"delete"), s(u"save"), s(u"edit")};
        // The Enter handler is connected only when the field has a line edit; Enter in the name
        // moves focus to the length.
        if (QLineEdit *edit = m_nameField->lineEdit())
            QObject::connect(edit, &QLineEdit::returnPressed, m_length, [this] {
                m_length->focusEditor();
            });
        QObject::connect(m_button, &QToolButton::clicked, this, [this] { buttonPressed(); });
        show();
        // Sets the first visibility, icon and tooltip without taking focus.
        refresh(false);
    }

    CanalRowState state() const
    {
        // The name and length come from the fields as typed; the read-only box is never read.
        return {m_entry, m_nameField->text(), m_length->text(), m_editing};
    }
    bool isExtra() const { return !m_entry.isCatalog; }
    AppField *lengthField() const { return m_length; }
    QLineEdit *lengthEditor() const { return m_length->lineEdit(); }
    // Set by the body; buttonPressed calls it only for extra rows, and does nothing if it is
    // unset.
    std::function<void()> onRemove;

private:
    void buttonPressed()
    {
        // On an extra row the one button deletes; on a catalog row it switches between editing and
        // viewing.
        if (isExtra()) {
            if (onRemove)
                onRemove();
            return;
        }
        m_editing = !m_editing; // "save" only ends the editing; nothing else is kept yet
        refresh(m_editing);
    }

    void refresh(bool focusName)
    {
        // Extras are always in editing, so their name field is always shown. The "CODE — " prefix
        // appears only on a catalog row while it is being edited.
        const bool editing = m_editing || isExtra();
        m_prefix->setVisible(editing && !isExtra());
        m_nameField->setVisible(editing);
        m_nameBox->setVisible(!editing);
        m_nameBox->setText(state().displayName(m_isAr));
        const auto &[remove, save, edit] = m_texts;
        // The tooltip and accessible name follow the same three cases as the icon: delete, save,
        // edit.
        const QString tip = isExtra() ? remove : editing ? save : edit;
        const RowIcon icon = isExtra() ? RowIcon::Trash : editing ? RowIcon::Check : RowIcon::Pen;
        m_button->setIcon(rowIcon(icon, QColor::fromRgba(isExtra() ? red : darkGold), 14));
        m_button->setToolTip(tip);
        m_button->setAccessibleName(tip);
        if (focusName)
            m_nameField->focusEditor();
    }

    // The entry stays as given when the row is built; the edited name and length live only in the
    // fields.
    CanalEntry m_entry;
    bool m_editing = false;
    bool m_isAr = true;
    // Held in the order delete, save, edit, the order in which refresh() unpacks them.
    std::tuple<QString, QString, QString> m_texts;
    QLabel *m_prefix = nullptr;
    AppField *m_nameField = nullptr;
    AppField *m_nameBox = nullptr;
    QToolButton *m_button = nullptr;
    AppField *m_length = nullptr;
};

// The dialog's body: the hint, the error line, the rows and "add canal".
class CanalLengthDialog final : public QWidget
{
public:
    CanalLengthDialog(const S &s,
                      const QString &tooth,
                      const QString &value,
                      ModalDialog *dialog,
                      std::shared_ptr<QString> saved)
        : QWidget(dialog)
        , m_s(s)
        , m_dialog(dialog)
        , m_saved(std::move(saved))
    {
        setObjectName(u"canalLengthDialog"_s);
        buildLayout();
        // The rows follow the order CanalRows::open gives them.
        for (const CanalRowState &row : CanalRows::open(tooth, value, s.isAr()))
            addRow(row);
        // The dentist opens it to type a length: the first canal's.
        if (!m_rows.isEmpty())
            dialog->setInitialFocus(m_rows.first()->lengthEditor());
    }

    // Reads the rows in display order. An error keeps the dialog open and shows its message.
    void save()
    {
        QList<CanalRowState> states;
        for (const CanalRow *row : std::as_const(m_rows))
            states.append(row->state());
        const CanalRows::SaveOutcome outcome = CanalRows::save(states, m_s);
        if (outcome.error) {
            setError(*outcome.error);
            return;
        }
        *m_saved = outcome.value;
        m_dialog->accept();
    }

private:
    void buildLayout()
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 4, 0);
        column->setSpacing(0);
        auto *hint = new ParagraphLabel(m_s(u"canalHint"), this);
        hint->setFont(AppFont::cairo(13, 500));
        hint->setLineHeight(1.45);
        hint->setTextRole(TextRole::Muted);
        column->addWidget(hint);
        column->addSpacing(14);
        m_error = new QLabel(this);
        m_error->setObjectName(u"canalError"_s);
        m_error->setTextFormat(Qt::PlainText);
        m_error->setWordWrap(true);
        m_error->setFont(AppFont::cairo(12, 600));
        setTextRole(m_error, TextRole::Error);
        m_error->hide();
        column->addWidget(m_error);
        m_errorGap = new QWidget(this);
        m_errorGap->setFixedHeight(8);
        m_errorGap->hide();
        column->addWidget(m_errorGap);
        m_rowsLayout = new QVBoxLayout;
        m_rowsLayout->setSpacing(12);
        column->addLayout(m_rowsLayout);
        column->addSpacing(8);
        auto *add = new OutlineBtn(m_s(u"addCanal"), std::nullopt, this);
        add->setObjectName(u"addCanal"_s);
        add->setIcon(rowIcon(RowIcon::Plus, QColor::fromRgba(darkGold), 18));
        // Passes the current states of every live row to CanalRows::extra, then clears any error
        // and focuses the new row's name field. That field is always shown on an extra row.
        QObject::connect(add, &QAbstractButton::clicked, this, [this] {
            QList<CanalRowState> states;
            for (const CanalRow *row : std::as_const(m_rows))
                states.append(row->state());
            CanalRow *row = addRow(CanalRows::extra(states));
            clearError();
            row->findChild<AppField *>(u"canalName"_s)->focusEditor();
        });
        // AlignLeading keeps the button at the start side in both writing directions.
        column->addWidget(add, 0, Qt::AlignLeading);
        m_add = add;
        column->addStretch(1);
    }

    CanalRow *addRow(const CanalRowState &state)
    {
        auto *row = new CanalRow(state, m_s, this);
        // The row leaves m_rows at once, so save and the Tab order no longer see it, even though
        // the widget itself is deleted later.
        row->onRemove = [this, row] {
            m_rows.removeOne(row);
            row->hide();
            row->deleteLater(); // its button's click is still on the stack
            clearError();
        };
        // Enter in any length field saves the whole dialog.
        if (QLineEdit *edit = row->lengthEditor())
            QObject::connect(edit, &QLineEdit::returnPressed, this, [this] { save(); });
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
        keepTabOrder();
        return row;
    }

    // Tab goes down the rows as they stand, a canal added last included, then to "add canal".
    void keepTabOrder()
    {
        QList<QWidget *> order;
        for (CanalRow *row : std::as_const(m_rows)) {
            // Only widgets that take Tab focus are chained; a widget with a focus proxy is left
            // out so it does not make a second stop.
            for (QWidget *w : row->findChildren<QWidget *>()) {
                if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                    order.append(w);
            }
        }
        order.append(m_add);
        // Chains neighbours in pairs: a, b, c gives setTabOrder(a, b) and then setTabOrder(b, c).
        for (qsizetype i = 1; i < order.size(); ++i)
            QWidget::setTabOrder(order[i - 1], order[i]);
    }

    void setError(const QString &text)
    {
        // The message and its 8-pixel gap are shown and hidden together, so the space appears only
        // while there is an error.
        m_error->setText(text);
        m_error->show();
        m_errorGap->show();
    }
    void clearError()
    {
        m_error->clear();
        m_error->hide();
        m_errorGap->hide();
    }

    S m_s;
    ModalDialog *m_dialog;
    // The live rows in display order; a removed row leaves this list before it is deleted.
    QList<CanalRow *> m_rows;
    QVBoxLayout *m_rowsLayout = nullptr;
    QWidget *m_add = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_errorGap = nullptr;
    std::shared_ptr<QString> m_saved; // outlives the dialog, which deletes itself on closing
};

} // namespace

QCoro::Task<std::optional<QString>> showCanalLengthDialog(QWidget *context,
                                                          QString value,
                                                          S strings,
                                                          QString tooth)
{
    // Esc and the other back keys cancel it, wherever the focus is; a click outside does not.
    auto *dialog = new ModalDialog(context,
                                   {.outsideTap = OutsideTap::Ignore,
                                    .maxWidth = 520,
                                    .escapeKey = EscapeKey::Cancel});
    // Reads like "canal — tooth 36", built from the given strings and the tooth as passed.
    dialog->setTitle(strings(u"canal") + u" — "_s + strings(u"tooth") + u' ' + tooth);
    // Held by both this coroutine and the body, so it survives the dialog that deletes itself.
    const auto saved = std::make_shared<QString>();
    auto *body = new CanalLengthDialog(strings, tooth, value, dialog, saved);
    auto *scroll = new QScrollArea(dialog);
    scroll->setObjectName(u"canalScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop of its own: Tab brings each field into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The body is stretched to the viewport's width, and there is no horizontal scroll bar, so
    // only long lists scroll, and only up and down.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both backgrounds are transparent, so the dialog's own background shows behind the rows.
    scroll->setStyleSheet(u"QScrollArea#canalScroll { background: transparent; }"_s);
    body->setStyleSheet(u"QWidget#canalLengthDialog { background: transparent; }"_s);
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    scroll->setWidget(body);
    dialog->contentLayout()->addWidget(scroll);
    dialog->addCancelButton(strings(u"cancel"));
    auto *save = dialog->addActionButton(new DialogSaveButton(strings(u"save")));
    save->setObjectName(u"canalSave"_s);
    // Save does not close the dialog itself: body->save() accepts only when CanalRows::save gives
    // no error. With body as the context, the connection ends when the body is destroyed.
    QObject::connect(save, &QAbstractButton::clicked, body, [body] { body->save(); });

    // Closed in any way but Save (also by the caller's page going away): no value. Nothing of
    // the dialog is touched after the wait.
    if (co_await dialog->exec() != ModalDialog::Accepted)
        co_return std::nullopt;
    // Reached only after accept(), which only save() calls after writing the shared string.
    co_return *saved;
}
