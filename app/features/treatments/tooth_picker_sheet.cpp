/*
 * Builds the tooth-selection sheet: a header with the title and the history chip, a legend of
 * treatment types, the chart inside a box whose height follows the window, and a Save button.
 * Everything that changes while the sheet is open lives in m_state; each tap, view switch or chip
 * toggle updates it and calls rebuild(), which hands the chart a complete new set of options and
 * shows or hides the legend. showToothPicker puts the sheet in a bottom-sheet modal dialog and
 * completes with the list Save passed, or with nothing when the dialog ends any other way.
 */
#include "features/treatments/tooth_picker_sheet.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/modal_layer.h"
#include "features/treatments/tooth_chart.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Colours of the history chip: the first is its icon in both states, the second its fill while
// checked.
constexpr QRgb historyIcon = 0xFF8B6914;
constexpr QRgb historyOn = 0xFFF0D890;

// The "treatment history" filter chip: a clock and the label, pale gold while on.
class HistoryChip final : public QAbstractButton
{
public:
    HistoryChip(const QString &label, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(AppFont::cairo(13, AppTheme::current().chips.labelWeight));
    }

    QSize sizeHint() const override
    {
        // Width is the text plus 12 left padding, 12 for the icon, a 6 gap and 12 right padding,
        // matching paintEvent: icon at 12..24, text from 30 to width - 12.
        return QSize(fontMetrics().horizontalAdvance(text()) + 12 + 12 + 6 + 12, 32);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme::Chips &c = AppTheme::current().chips;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the 1 px antialiased border falls inside the widget rather than
        // being clipped at its edges.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Focus is shown by this border itself, 2 px in the heading colour, instead of a separate
        // focus frame.
        p.setPen(QPen(hasFocus() ? AppColors::heading(this) : c.border, hasFocus() ? 2 : 1));
        p.setBrush(isChecked() ? QColor::fromRgba(historyOn) : c.background);
        p.drawRoundedRect(r, 8, 8);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // visualRect mirrors the box in right-to-left layouts, so the icon moves to the right
        // edge; while checked, a check mark replaces the clock.
        const QRect icon = QStyle::visualRect(layoutDirection(), rect(), QRect(12, 10, 12, 12));
        paintAppIcon(p,
                     isChecked() ? AppIconKind::Check : AppIconKind::Clock,
                     icon,
                     QColor::fromRgba(historyIcon));
        // The text box starts after the icon and its gap (30 px) and is mirrored like the icon;
        // the alignment below flips with it.
        const QRect text = QStyle::visualRect(layoutDirection(),
                                              rect(),
                                              rect().adjusted(30, 0, -12, 0));
        p.setPen(isChecked() ? QColor::fromRgba(AppPalette::ink) : c.label);
        p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), this->text());
    }
};

// One type of the legend: its colour dot and its name.
class LegendItem final : public QWidget
{
public:
    LegendItem(const QColor &color, const QString &name, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
        , m_name(name)
    {
        setFont(AppFont::cairo(11, 600));
        setAccessibleName(name);
    }
    QSize sizeHint() const override
    {
        // A 10 px dot, a 6 px gap, the name and 2 px spare; at least 14 px tall so the dot always
        // fits.
        return QSize(10 + 6 + fontMetrics().horizontalAdvance(m_name) + 2,
                     std::max(14, fontMetrics().height()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The dot is centred vertically and sits on the leading edge; the name starts 16 px in,
        // just past the dot and its gap.
        const QRect dot = QStyle::visualRect(layoutDirection(),
                                             rect(),
                                             QRect(0, (height() - 10) / 2, 10, 10));
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(dot);
        p.setPen(QColor::fromRgba(AppColors::isDark(this) ? 0xFFF2F5F3 : 0xFF4B5E56));
        const QRect text = QStyle::visualRect(layoutDirection(),
                                              rect(),
                                              rect().adjusted(16, 0, 0, 0));
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeading, m_name);
    }

private:
    QColor m_color;
    QString m_name;
};

// One LegendItem per type, in the order of the list, coloured by ToothCatalog::typeColor and named
// by legendName in the sheet's language.
QWidget *makeLegend(const QList<LookupItem> &types, const S &s, QWidget *parent)
{
    auto *legend = new QWidget(parent);
    legend->setObjectName(u"toothLegend"_s);
    auto *flow = new FlowLayout(legend, 16, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const LookupItem &t : types)
        flow->addWidget(new LegendItem(ToothCatalog::typeColor(t),
                                       ToothPicker::legendName(t, s.isAr()),
                                       legend));
    return legend;
}

} // namespace

// The options are fixed for the sheet's life, so the selection colour and the other treatments are
// worked out once here; rebuild() reuses them on every change.
ToothPickerSheet::ToothPickerSheet(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(u"toothPickerSheet"_s);
    m_state.selection = m_options.selected;
    // Empty when no type is chosen or its id is not among the offered types.
    m_selectColor = ToothPicker::selectionColor(m_options.types, m_options.typeId);
    // The treatment being edited is left out, so its own teeth do not show up as history.
    m_others = ToothPicker::otherTreatments(m_options.treatments, m_options.editedId);
    const S &s = m_options.strings;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(buildHeader());
    m_legend = makeLegend(m_options.types, s, this);
    column->addWidget(m_legend);
    // The chart scales to its box, both arches in sight: nothing to scroll, and nothing of it
    // hides behind Save.
    m_chartBox = new QWidget(this);
    m_chartBox->setObjectName(u"toothChartBox"_s);
    auto *box = new QVBoxLayout(m_chartBox);
    box->setContentsMargins(0, 0, 0, 0);
    // The chart starts with only its dentition; rebuild() at the end of the constructor gives it
    // the selection, colours and callbacks.
    m_chart = new ToothChart({.dentition = m_options.dentition}, m_chartBox);
    m_chart->setObjectName(u"toothPickerChart"_s);
    m_chart->setStyleSheet(u"QWidget#toothPickerChart { background: transparent; }"_s);
    m_chart->setAutoFillBackground(false);
    box->addWidget(m_chart);
    box->addStretch(1);
    column->addWidget(m_chartBox);
    column->addSpacing(4); // 12 with the column's spacing
    auto *save = new GoldButton(s(u"save"), this);
    save->setObjectName(u"toothPickerSave"_s);
    save->setIconKind(AppIconKind::Check);
    // Hands back m_state.selection in tap order; without an onSave callback the button does
    // nothing.
    connect(save, &QAbstractButton::clicked, this, [this] {
        if (onSave)
            onSave(m_state.selection);
    });
    column->addWidget(save);
    // Must come last: rebuild() reads m_legend and m_chart, both created above.
    rebuild();
}

QWidget *ToothPickerSheet::buildHeader()
{
    const S &s = m_options.strings;
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(s(u"teeth"), header);
    title->setTextFormat(Qt::PlainText);
    title->setFont(AppFont::cairo(16, 800));
    setTextRole(title, TextRole::Heading);
    row->addWidget(title, 1);
    m_historyChip = new HistoryChip(s(u"treatmentHistory"), header);
    m_historyChip->setObjectName(u"historyChip"_s);
    // Set before connect: a toggled signal here would run rebuild() while m_legend and m_chart are
    // still null.
    m_historyChip->setChecked(m_state.history);
    connect(m_historyChip, &QAbstractButton::toggled, this, [this](bool on) {
        m_state.history = on;
        rebuild();
    });
    row->addWidget(m_historyChip);
    return header;
}

void ToothPickerSheet::rebuild()
{
    const S &s = m_options.strings;
    // The legend only explains the history colours, so it is hidden with the history and when
    // there are no types to list.
    m_legend->setVisible(m_state.history && !m_options.types.isEmpty());
    // The chart gets a set; the tap order is kept only in m_state.selection.
    QSet<QString> selected(m_state.selection.cbegin(), m_state.selection.cend());
    m_chart->setOptions(
        {.dentition = m_options.dentition,
         .view = m_state.view,
         .selected = selected,
         .colors = ToothPicker::historyColors(m_others, m_state.history),
         .showColors = m_state.history,
         .onTap =
             [this](int n) {
                 // For example, with ["16", "21"] a tap on 16 gives ["21"], and a second tap on 16
                 // gives ["21", "16"].
                 m_state.toggle(n);
                 rebuild();
             },
         .onViewChanged =
             [this](ToothView v) {
                 m_state.view = v;
                 rebuild();
             },
         .readOnly = false,
         .selectColor = m_selectColor,
         .title = s(m_options.dentition == Dentition::primary ? u"primaryTeeth"
                                                              : u"permanentTeeth")});
}

// The chart's box is 0.64 of the window's height, whatever the chart's own height.
void ToothPickerSheet::fitChartBox()
{
    // For a window 900 px tall the box is fixed at 576 px; capping the chart at the same height
    // keeps it inside the box, and the stretch below it takes any space it leaves.
    if (const QWidget *w = window()) {
        const int height = qRound(w->height() * 0.64);
        m_chartBox->setFixedHeight(height);
        m_chart->setMaximumHeight(height);
    }
}

void ToothPickerSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The height at showing time is applied at once; the filter on the top-level window carries
    // later resizes to fitChartBox().
    window()->installEventFilter(this);
    fitChartBox();
}

bool ToothPickerSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Only the window's own resizes matter; the event always goes on, so the window still handles
    // it.
    if (watched == window() && event->type() == QEvent::Resize)
        fitChartBox();
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<std::optional<QStringList>> showToothPicker(QWidget *context,
                                                        Dentition dentition,
                                                        std::optional<qint64> editedId,
                                                        std::optional<qint64> typeId,
                                                        QStringList selected,
                                                        S strings,
                                                        QList<Treatment> treatments,
                                                        QList<LookupItem> types)
{
    auto *dialog = new ModalDialog(context,
                                   {.outsideTap = OutsideTap::Cancel,
                                    .placement = ModalPlacement::BottomSheet,
                                    .maxWidth = 640});
    dialog->setAccessibleName(strings(u"teeth"));
    dialog->layout()->setContentsMargins(16, 16, 16, 16);
    auto *sheet = new ToothPickerSheet({.strings = strings,
                                        .selected = std::move(selected),
                                        .treatments = std::move(treatments),
                                        .typeId = typeId,
                                        .editedId = editedId,
                                        .types = std::move(types),
                                        .dentition = dentition},
                                       dialog);
    // The Save callback and the coroutine share this list: the callback fills it, and the
    // coroutine reads it once the dialog is accepted.
    const auto saved = std::make_shared<QStringList>();
    sheet->onSave = [dialog, saved](const QStringList &teeth) {
        *saved = teeth;
        dialog->accept();
    };
    dialog->contentLayout()->addWidget(sheet);
    // Only the Save callback accepts the dialog, so any other result, such as a click outside,
    // yields no selection.
    if (co_await dialog->exec() != ModalDialog::Accepted)
        co_return std::nullopt;
    co_return *saved;
}
