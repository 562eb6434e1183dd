#include "features/treatments/treatments_tab.h"

#include "core/api/api_exception.h"
#include "core/api/start_task.h"
#include "core/models/model_format_error.h"
#include "core/network/http_client.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/layout_items.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/page_writes.h"
#include "core/widgets/record_deletion.h"
#include "core/widgets/recycled_list.h"
#include "core/widgets/session_view.h"
#include "core/widgets/soft_card.h"
#include "features/common/patient_file_context.h"
#include "features/common/patient_glyphs.h"
#include "features/common/patient_page_parts.h"
#include "features/treatments/image_files_picker.h"
#include "features/treatments/picture_loading.h"
#include "features/treatments/tooth_chart.h"
#include "features/treatments/treatment_card.h"
#include "features/treatments/treatment_upload.h"
#include "features/treatments/treatments_tab_rules.h"

#include "lookup/lookup.h"
#include "router/router.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace PatientPageParts;

namespace {

constexpr int clampWidth = 1120;
constexpr int chartMaxWidth = 520;
constexpr int rowSpacing = 10;
const QMargins widePadding(28, 12, 28, 24);
const QMargins narrowPadding(16, 12, 16, 24);

// The kinds of the list's rows: the summary (or, with no treatment, the empty state) first,
// then one card per treatment.
enum RowKind { SummaryRow, EmptyRow, CardRow };

// Dates and the other texts of the page start at the page's reading side.
void alignToPage(QLabel *label)
{
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter
                        | (label->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
}

QLabel *plainLabel(const QString &text, const QFont &font, TextRole role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    alignToPage(label);
    setTextRole(label, role);
    return label;
}

// One legend entry: a dot in the type's colour and its name.
QWidget *legendDot(const QColor &color, const QString &label, QWidget *parent)
{
    auto *entry = new QWidget(parent);
    entry->setObjectName(u"legendEntry"_s);
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *dot = new QLabel(entry);
    QPixmap pixmap(20, 20);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(0, 0, 10, 10));
    }
    dot->setPixmap(pixmap);
    row->addWidget(dot);
    auto *text = plainLabel(label, AppFont::cairo(11, 400), TextRole::Muted, entry);
    text->setWordWrap(false);
    row->addWidget(text);
    return entry;
}

// The summary: its title, the hint, the legend of the types and the history chart, held to the
// room below its heading in the tab's first screen so that both arches show at once.
class SummaryCard final : public SoftCard
{
public:
    struct Content
    {
        QString title;
        QString hint;
        QList<std::pair<QColor, QString>> legend;
        ToothChartOptions chart;
    };

    explicit SummaryCard(QWidget *parent)
        : SoftCard(parent)
    {
        setObjectName(u"treatmentSummary"_s);
        setPadding(padding);
        m_title = plainLabel(QString(), AppFont::cairo(16, 800), TextRole::Heading, this);
        m_title->setObjectName(u"summaryTitle"_s);
        contentLayout()->addWidget(m_title);
        m_hint = plainLabel(QString(), AppFont::cairo(12, 400), TextRole::Muted, this);
        contentLayout()->addWidget(m_hint);
        m_legend = new QWidget(this);
        m_legend->setObjectName(u"treatmentLegend"_s);
        m_flow = new FlowLayout(m_legend, 16, 10);
        m_flow->setContentsMargins(0, 4, 0, 4);
        contentLayout()->addWidget(m_legend);
        ToothChartOptions options;
        options.readOnly = true;
        options.onTap = [](int) {};
        m_chart = new ToothChart(options, this);
        m_chart->setObjectName(u"historyChart"_s);
        // The chart keeps a size that reads at a glance, also on a wide window.
        m_chart->setMaximumWidth(chartMaxWidth);
        m_centred = new QHBoxLayout;
        m_centred->addStretch(1);
        m_centred->addWidget(m_chart, 100);
        m_centred->addStretch(1);
        contentLayout()->addLayout(m_centred);
    }

    void bind(const Content &content, std::function<void(ToothView)> onViewChanged)
    {
        alignToPage(m_title);
        alignToPage(m_hint);
        m_title->setText(content.title);
        m_hint->setText(content.hint);
        if (content.legend != m_shownLegend) {
            discardLayoutItems(m_flow);
            for (const auto &[color, label] : content.legend)
                m_flow->addWidget(legendDot(color, label, m_legend));
            m_shownLegend = content.legend;
        }
        ToothChartOptions next = content.chart;
        next.readOnly = true;
        next.showColors = true;
        next.onTap = [](int) {};
        next.onViewChanged = std::move(onViewChanged);
        const ToothChartOptions &now = m_chart->options();
        if (next.dentition != now.dentition || next.view != now.view || next.colors != now.colors
            || next.title != now.title || !m_bound)
            m_chart->setOptions(next);
        m_bound = true;
    }

    // The height when `width` wide, the chart held to `room` (the height of the list's view
    // below the card's top, less a little of the page under it).
    int fitTo(int width, int room)
    {
        constexpr int smallest = 240; // on a very short window the page scrolls instead
        // Everything above the chart stands where it is whatever the chart's height.
        const int inner = width - padding.left() - padding.right();
        m_centred->invalidate();
        const int top = heightForWidth(width) - padding.bottom() - m_centred->heightForWidth(inner);
        const int most = std::max(smallest, room - top);
        if (m_chart->maximumHeight() != most) {
            m_chart->setMaximumHeight(most);
            m_centred->invalidate();
            layout()->invalidate();
        }
        return heightForWidth(width);
    }

private:
    static constexpr QMargins padding{16, 14, 16, 14};
    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_legend = nullptr;
    FlowLayout *m_flow = nullptr;
    ToothChart *m_chart = nullptr;
    QHBoxLayout *m_centred = nullptr;
    QList<std::pair<QColor, QString>> m_shownLegend;
    bool m_bound = false;
};

// The tab's one line when the patient has no treatment yet.
class EmptyState final : public QWidget
{
public:
    explicit EmptyState(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"treatmentsEmpty"_s);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 60, 0, 0);
        layout->setSpacing(10);
        auto *icon = new QLabel(this);
        icon->setPixmap(
            PatientGlyph::symbolIcon(PatientGlyph::tooth, QColor::fromRgba(AppPalette::gold), 44)
                .pixmap(44, 44));
        layout->addWidget(icon, 0, Qt::AlignHCenter);
        m_message = plainLabel(QString(), AppFont::cairo(15, 600), TextRole::Muted, this);
        m_message->setObjectName(u"emptyMessage"_s);
        m_message->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_message);
    }
    void bind(const QString &message) { m_message->setText(message); }

private:
    QLabel *m_message = nullptr;
};

// A widget that is never shown lays nothing out by itself (its layouts wait to be shown): its
// layouts, innermost first, take in what bind changed, so that its height for a width is the one
// it will have on screen.
void settleLayouts(QWidget *root)
{
    const QList<QWidget *> inside = root->findChildren<QWidget *>();
    for (auto widget = inside.crbegin(); widget != inside.crend(); ++widget) {
        if (QLayout *layout = (*widget)->layout())
            layout->activate();
    }
    if (QLayout *layout = root->layout())
        layout->activate();
}

int measuredHeight(QWidget *widget, int width)
{
    widget->ensurePolished();
    // Settled at the width it is measured for, its texts are laid out once, for that width.
    if (widget->isWindow() && widget->width() != width)
        widget->resize(width, std::max(1, widget->height()));
    settleLayouts(widget);
    return widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                       : widget->sizeHint().height();
}

} // namespace

TreatmentsTab::TreatmentsTab(PatientFileContext *file, QWidget *parent)
    : QWidget(parent)
    , m_file(file)
{
    setObjectName(u"TreatmentsTab"_s);
    m_session = SessionView::of(parent ? static_cast<QObject *>(parent) : file);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_toolbar = new PageToolbar(
        {.addLabel = strings()(u"addTreatment"), .onAdd = [this] { add(); }});
    if (m_toolbar->addButton())
        m_toolbar->addButton()->setObjectName(u"addTreatmentButton"_s);
    auto *header = new DesktopClamp(m_toolbar, clampWidth, std::nullopt, this);
    header->setPaddings(QMargins(28, 16, 28, 0), QMargins(16, 12, 16, 0));
    page->addWidget(header);
    buildList();
    page->addWidget(m_list, 1);
    if (m_session)
        connect(m_session, &SessionView::changed, this, [this] { retranslate(); });
    if (m_file)
        connect(m_file, &PatientFileContext::patientChanged, this, [this] { reloadRecord(); });
    retranslate();
}

TreatmentsTab::~TreatmentsTab() = default;

S TreatmentsTab::strings() const
{
    return stringsOf(m_session);
}

void TreatmentsTab::setSelectedId(std::optional<qint64> id)
{
    m_selectedId = id;
    m_colors.reset();
    refreshRows();
}

ToothColorMap TreatmentsTab::chartColors() const
{
    // Sorting the whole history for the latest colour of each tooth is worth doing once.
    if (!m_colors)
        m_colors = TreatmentsTabRules::summaryColors(m_treatments, m_selectedId);
    return *m_colors;
}

void TreatmentsTab::retranslate()
{
    if (PageAddButton *addButton = m_toolbar->addButton()) {
        addButton->setText(strings()(u"addTreatment"));
        addButton->setAccessibleName(strings()(u"addTreatment"));
    }
    // The texts and their fonts change with the language: every height is measured again.
    m_heights.clear();
    m_usualHeights.clear();
    reloadRecord();
}

// --- the list --------------------------------------------------------------------------------

void TreatmentsTab::buildList()
{
    RecycledList::Rows rows;
    rows.make = {[this](QWidget *parent) { return makeRow(SummaryRow, parent); },
                 [this](QWidget *parent) { return makeRow(EmptyRow, parent); },
                 [this](QWidget *parent) { return makeRow(CardRow, parent); }};
    rows.kind = [this](int index) {
        return index > 0 ? CardRow : m_treatments.isEmpty() ? EmptyRow : SummaryRow;
    };
    rows.bind = [this](QWidget *row, int index) { bindRow(row, index); };
    rows.height = [this](int index, int width) { return rowHeight(index, width); };
    // Measuring wrapped notes and canal boxes is dear: the cards not made yet count as the
    // usual card of their parts.
    rows.estimate = [this](int index, int width) { return rowEstimate(index, width); };
    rows.key = [this](int index) -> QString {
        if (index == 0)
            return m_treatments.isEmpty() ? u"empty"_s : u"summary"_s;
        return QString::number(m_treatments.at(index - 1).id);
    };
    m_list = new RecycledList(std::move(rows), this);
    m_list->setObjectName(u"treatmentList"_s);
    m_list->setSpacing(rowSpacing);
    // The page's own background, painted by the list: a scroll step then moves what is painted
    // and paints only what comes into view, not the chart and every card again.
    m_list->viewport()->setBackgroundRole(QPalette::Window);
    m_list->viewport()->setAutoFillBackground(true);
    m_watcher = new DesktopWidthWatcher(m_list);
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, [this] { applyWidth(); });
    // The list lays its viewport out in its own resize: the viewport's size is the one to follow.
    m_list->viewport()->installEventFilter(this);
    applyWidth();
}

bool TreatmentsTab::eventFilter(QObject *watched, QEvent *event)
{
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::Resize) {
        applyWidth();
        // The chart is held to the room the view has below its heading.
        const int height = m_list->viewport()->height();
        if (height != m_viewportHeight) {
            m_viewportHeight = height;
            if (!m_treatments.isEmpty())
                m_list->setCount(m_list->count());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TreatmentsTab::applyWidth()
{
    const QMargins margins = clampedListMargins(m_list->viewport()->width(),
                                                m_watcher->isWide(),
                                                widePadding,
                                                narrowPadding,
                                                clampWidth);
    if (margins != m_margins) {
        m_margins = margins;
        m_list->setMargins(margins);
    }
}

void TreatmentsTab::reloadRecord()
{
    const std::optional<QJsonObject> patient = m_file ? m_file->patient() : std::nullopt;
    m_age = patient ? TreatmentsTabRules::ageOf(*patient) : std::nullopt;
    // A reload that brings the same list keeps the treatments read from it: comparing the lists
    // costs a fraction of reading thousands of records again.
    const QJsonValue list = patient ? patient->value(u"treatments") : QJsonValue();
    const bool same = m_readFrom && *m_readFrom == list;
    m_readFrom = list;
    if (!same)
        readTreatments(patient);
    followRunningUpload();
    refreshRows();
}

void TreatmentsTab::readTreatments(const std::optional<QJsonObject> &patient)
{
    m_treatments.clear();
    if (patient) {
        try {
            m_treatments = TreatmentsTabRules::fromRecord(*patient);
        } catch (const ModelFormatError &) {
            // A record whose list cannot be read shows no treatments rather than half of them.
            m_treatments.clear();
        }
    }
    m_colors.reset();
    m_shapes.clear();
    m_shapes.reserve(size_t(m_treatments.size()));
    for (const Treatment &treatment : std::as_const(m_treatments)) {
        const bool canals = std::any_of(treatment.teeth.cbegin(),
                                        treatment.teeth.cend(),
                                        [](const TreatmentTooth &tooth) {
                                            return tooth.canalLength
                                                   && !tooth.canalLength->isEmpty();
                                        });
        const bool notes = treatment.notes && !treatment.notes->isEmpty();
        m_shapes.push_back(
            quint8((treatment.teeth.isEmpty() ? 0 : 1) | (canals ? 2 : 0) | (notes ? 4 : 0)));
    }
}

void TreatmentsTab::refreshRows()
{
    m_list->setCount(1 + int(m_treatments.size()));
}

QWidget *TreatmentsTab::makeRow(int kind, QWidget *parent)
{
    if (kind == EmptyRow)
        return new EmptyState(parent);
    if (kind == SummaryRow) {
        if (QWidget *measured = m_spareSummary.data()) {
            m_spareSummary.clear();
            measured->setParent(parent);
            return measured;
        }
        return new SummaryCard(parent);
    }
    auto *card = new TreatmentCard(parent);
    card->onMenu = [this](const Treatment &treatment, QToolButton *button) {
        openMenu(treatment, button);
    };
    connect(card, &SoftCard::tapped, this, [this, card] { tapped(card->treatment().id); });
    return card;
}

void TreatmentsTab::bindRow(QWidget *row, int index)
{
    if (index == 0) {
        if (m_treatments.isEmpty())
            static_cast<EmptyState *>(row)->bind(strings()(u"empty"));
        else
            bindSummary(row);
        return;
    }
    bindCard(row, m_treatments.at(index - 1), false);
    if (static_cast<TreatmentCard *>(row)->stripChanged())
        m_list->rowControlsChanged(row);
}

void TreatmentsTab::bindSummary(QWidget *summary)
{
    const S s = strings();
    SummaryCard::Content content;
    const std::optional<Treatment> chosen = TreatmentsTabRules::selected(m_treatments, m_selectedId);
    content.title = s(u"jawLastState");
    if (chosen)
        content.title = chosen->type ? chosen->type->label(s.isAr()) : s(u"treatmentHistory");
    content.hint = s(u"tapTreatment");
    const QList<LookupItem> all = m_session ? m_session->treatmentTypes() : QList<LookupItem>();
    for (const LookupItem &type : all) {
        if (type.matchesAge(m_age))
            content.legend.append({ToothCatalog::typeColor(type), type.label(s.isAr())});
    }
    content.chart.dentition = ToothCatalog::forAge(m_age);
    content.chart.view = m_view;
    content.chart.colors = chartColors();
    content.chart.title = s(content.chart.dentition == Dentition::primary ? u"primaryTeeth"
                                                                          : u"permanentTeeth");
    static_cast<SummaryCard *>(summary)->bind(content, [this](ToothView view) {
        m_view = view;
        refreshRows();
    });
}

void TreatmentsTab::bindCard(QWidget *card, const Treatment &treatment, bool measuring)
{
    TreatmentCard::Shown shown;
    shown.selected = m_selectedId == treatment.id;
    shown.busy = m_uploadingId == treatment.id;
    if (!measuring) {
        shown.baseUrl = PictureLoading::serverBaseOf(this);
        if (!m_uploadingId)
            shown.onAdd = [this, treatment] {
                startTask(addImages(treatment), "treatment image upload");
            };
    }
    static_cast<TreatmentCard *>(card)->bind(strings(), treatment, shown);
}

void TreatmentsTab::tapped(qint64 id)
{
    setSelectedId(TreatmentsTabRules::toggled(m_selectedId, id));
}

int TreatmentsTab::rowHeight(int index, int width)
{
    if (index > 0)
        return cardHeight(m_treatments.at(index - 1), width);
    if (!m_treatments.isEmpty())
        return summaryHeight(width);
    const QString key = u"empty@"_s + QString::number(width);
    if (!m_heights.contains(key)) {
        EmptyState empty(m_list);
        empty.hide();
        empty.bind(strings()(u"empty"));
        m_heights.insert(key, measuredHeight(&empty, width));
    }
    return m_heights.value(key);
}

// The summary made, or one made now to be measured: the list takes it when it makes its row.
QWidget *TreatmentsTab::summaryToMeasure()
{
    if (!m_treatments.isEmpty()) {
        if (QWidget *shown = m_list->rowWidget(0))
            return shown;
    }
    if (!m_spareSummary) {
        m_spareSummary = new SummaryCard(m_list->viewport());
        m_spareSummary->hide();
    }
    return m_spareSummary;
}

int TreatmentsTab::summaryHeight(int width)
{
    QWidget *summary = summaryToMeasure();
    bindSummary(summary);
    constexpr int below = 24; // the card's bottom padding and a little of the page under it
    const int room = m_list->viewport()->height() - m_margins.top() - below;
    return static_cast<SummaryCard *>(summary)->fitTo(width, room);
}

int TreatmentsTab::cardHeight(const Treatment &treatment, int width)
{
    // The height follows what the card shows; cards that show the same are measured once.
    const bool selected = m_selectedId == treatment.id;
    QString key = QString::number(width) + (selected ? u'*' : u' ')
                  + (selected && m_uploadingId == treatment.id ? u'b' : u'-') + treatment.date
                  + u'|' + treatment.status + u'|'
                  + (treatment.type ? QString::number(treatment.type->id) : QString()) + u'|'
                  + treatment.notes.value_or(QString());
    for (const TreatmentTooth &tooth : treatment.teeth)
        key += u'|' + tooth.toothNumber + u' ' + tooth.canalLength.value_or(QString());
    if (const auto found = m_heights.constFind(key); found != m_heights.constEnd())
        return *found;
    // Widths come and go as the window is resized: what was measured for them is let go.
    if (m_heights.size() > 4096)
        m_heights.clear();
    if (!m_measure) {
        m_measure = std::make_unique<TreatmentCard>(nullptr);
        m_measure->setObjectName(u"measuredCard"_s);
        m_measure->setEnabled(false);
    }
    m_measure->setLayoutDirection(layoutDirection());
    bindCard(m_measure.get(), treatment, true);
    const int height = m_measure->heightForWidth(width);
    m_heights.insert(key, height);
    return height;
}

int TreatmentsTab::rowEstimate(int index, int width)
{
    // A short history is measured whole: its scroll bar is true from the first frame.
    constexpr int measuredWhole = 40;
    if (index == 0 || m_treatments.size() <= measuredWhole)
        return rowHeight(index, width);
    const quint8 shape = m_shapes.at(size_t(index - 1));
    const int key = width * 8 + shape;
    if (const auto found = m_usualHeights.constFind(key); found != m_usualHeights.constEnd())
        return *found;
    // A card of the same parts with one line of each.
    Treatment usual;
    usual.id = -1;
    usual.date = u"2000-01-01"_s;
    usual.type = m_treatments.at(index - 1).type;
    if (shape & 1)
        usual.teeth = {TreatmentTooth{u"11"_s, shape & 2 ? std::optional(u"21"_s) : std::nullopt}};
    if (shape & 4)
        usual.notes = u"A"_s;
    const int height = cardHeight(usual, width);
    m_usualHeights.insert(key, height);
    return height;
}

void TreatmentsTab::openMenu(const Treatment &treatment, QToolButton *button)
{
    openRecordMenu(
        button,
        strings(),
        {u"treatmentMenu"_s, u"editTreatmentAction"_s, u"deleteTreatmentAction"_s},
        [this, treatment] { edit(treatment); },
        [this, treatment] { startTask(remove(treatment), "treatment deletion"); });
}

// --- actions ---------------------------------------------------------------------------------

void TreatmentsTab::reloadFile()
{
    if (m_file)
        m_file->reload();
}

void TreatmentsTab::add()
{
    Router *router = Router::of(this);
    if (!router || !m_file)
        return;
    router->push(u"/patients/"_s + QString::number(m_file->patientId()) + u"/treatments/new"_s,
                 {},
                 m_file,
                 [file = m_file](const QVariant &) {
                     if (file)
                         file->reload();
                 });
}

void TreatmentsTab::edit(const Treatment &treatment)
{
    Router *router = Router::of(this);
    if (!router || !m_file)
        return;
    router->push(u"/patients/"_s + QString::number(m_file->patientId()) + u"/treatments/"_s
                     + QString::number(treatment.id) + u"/edit"_s,
                 {},
                 m_file,
                 [file = m_file](const QVariant &) {
                     if (file)
                         file->reload();
                 });
}

QCoro::Task<> TreatmentsTab::remove(Treatment treatment)
{
    const S s = strings();
    const OwnerGuard guard(this);
    const bool confirmed = co_await confirmDeletion(this,
                                                    s(u"deleteTreatment"),
                                                    s(u"confirmDeleteTreatment"),
                                                    s);
    if (!confirmed || !guard)
        co_return;
    HttpClient *api = published<HttpClient>(this);
    const QString path = u"/treatments/"_s + QString::number(treatment.id);
    const bool deleted = co_await deleteUnderProgress(this, api, path, s);
    if (!guard)
        co_return;
    if (deleted && m_selectedId == treatment.id)
        m_selectedId.reset();
    reloadFile();
}

QCoro::Task<> TreatmentsTab::addImages(Treatment treatment)
{
    if (m_uploadingId)
        co_return;
    const OwnerGuard guard(this);
    const QStringList paths = co_await ImageFilesPicker::of(this)->pickImages(strings());
    if (!guard || paths.isEmpty() || m_uploadingId)
        co_return;
    TreatmentUpload::Job job;
    job.treatmentId = treatment.id;
    job.pictures = paths;
    // One file after the other; a failure stops the rest, and what went up stays. The upload
    // goes on when the file is left or reloaded meanwhile.
    TreatmentUpload *upload = TreatmentUpload::make(published<HttpClient>(this),
                                                    std::move(job),
                                                    this,
                                                    strings());
    connect(upload, &TreatmentUpload::finished, this, [this](const TreatmentUpload::Outcome &end) {
        m_uploadingId.reset();
        if (reportWrite(this, end.sent, strings()) == WriteResult::Failed) {
            refreshRows();
            return;
        }
        // The reload makes the tab again: nothing of it is touched after this.
        reloadFile();
    });
    m_uploadingId = treatment.id;
    upload->start();
    if (m_uploadingId)
        refreshRows();
}

// An upload that a tab of this file started before it was made again (the file reloaded) still
// runs: the strip shows it busy until it ends, and no second one starts meanwhile.
void TreatmentsTab::followRunningUpload()
{
    if (m_uploadingId)
        return;
    const HttpClient *api = published<HttpClient>(this);
    for (const Treatment &treatment : std::as_const(m_treatments)) {
        TreatmentUpload *upload = TreatmentUpload::running(api, treatment.id);
        if (!upload)
            continue;
        m_uploadingId = treatment.id;
        connect(upload, &TreatmentUpload::finished, this, [this] {
            m_uploadingId.reset();
            // The card bound again may be the one that reported: from the event loop.
            QMetaObject::invokeMethod(
                this, [this] { refreshRows(); }, Qt::QueuedConnection);
        });
        return;
    }
}
