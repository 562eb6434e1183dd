#include "features/treatments/treatments_tab.h"

#include "core/api/api_exception.h"
#include "core/api/start_task.h"
#include "core/models/model_format_error.h"
#include "core/network/http_client.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/page_writes.h"
#include "core/widgets/record_deletion.h"
#include "core/widgets/session_view.h"
#include "core/widgets/soft_card.h"
#include "core/widgets/status_badge.h"
#include "features/common/patient_file_context.h"
#include "features/common/patient_glyphs.h"
#include "features/common/patient_page_parts.h"
#include "features/treatments/canal_catalog.h"
#include "features/treatments/image_files_picker.h"
#include "features/treatments/picture_loading.h"
#include "features/treatments/tooth_chart.h"
#include "features/treatments/treatment_images_row.h"
#include "features/treatments/treatment_upload.h"
#include "features/treatments/treatments_tab_rules.h"

#include "lookup/lookup.h"
#include "router/router.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace PatientPageParts;

namespace {

constexpr int clampWidth = 1120;
constexpr int chartMaxWidth = 520;

QLabel *plainLabel(const QString &text, const QFont &font, TextRole role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    // Dates and notes in another script still start at the page's reading side.
    const bool rtl = parent && parent->isRightToLeft();
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter
                        | (rtl ? Qt::AlignRight : Qt::AlignLeft));
    setTextRole(label, role);
    return label;
}

// The border of the selected card, drawn over it in its type's colour; it takes no clicks.
class CardBorder final : public QWidget
{
public:
    CardBorder(const QColor &color, QWidget *card)
        : QWidget(card)
        , m_color(color)
    {
        setObjectName(u"selectedBorder"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        card->installEventFilter(this);
        setGeometry(card->rect());
        raise();
    }
    QColor color() const { return m_color; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_color, 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 18, 18);
    }

private:
    QColor m_color;
};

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
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"treatmentScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    page->addWidget(m_scroll, 1);
    if (m_session)
        connect(m_session, &SessionView::changed, this, [this] { retranslate(); });
    if (m_file)
        connect(m_file, &PatientFileContext::patientChanged, this, [this] { rebuild(); });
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
    rebuild();
}

ToothColorMap TreatmentsTab::chartColors() const
{
    return TreatmentsTabRules::summaryColors(m_treatments, m_selectedId);
}

void TreatmentsTab::retranslate()
{
    if (PageAddButton *addButton = m_toolbar->addButton()) {
        addButton->setText(strings()(u"addTreatment"));
        addButton->setAccessibleName(strings()(u"addTreatment"));
    }
    rebuild();
}

// --- the list --------------------------------------------------------------------------------

void TreatmentsTab::rebuild()
{
    m_treatments.clear();
    m_age.reset();
    if (m_file && m_file->patient()) {
        m_age = TreatmentsTabRules::ageOf(*m_file->patient());
        try {
            m_treatments = TreatmentsTabRules::fromRecord(*m_file->patient());
        } catch (const ModelFormatError &) {
            // A record whose list cannot be read shows no treatments rather than half of them.
            m_treatments.clear();
        }
    }
    followRunningUpload();
    const S s = strings();
    auto *column = new QWidget;
    column->setObjectName(u"treatmentList"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    if (m_treatments.isEmpty())
        layout->addWidget(makeEmpty(s, column));
    else
        layout->addWidget(makeSummary(s, column));
    for (const Treatment &treatment : std::as_const(m_treatments))
        layout->addWidget(makeCard(treatment, s, column));
    layout->addStretch(1);
    auto *clamp = new DesktopClamp(column, clampWidth);
    clamp->setPaddings(QMargins(28, 12, 28, 24), QMargins(16, 12, 16, 24));
    // The old list goes from the event loop (a card's own tap may have led here); the reading
    // place stays where it was.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(clamp);
    // After the new list's layout, which is what places the chart.
    QMetaObject::invokeMethod(
        m_scroll,
        [this, scrolled] {
            fitHistoryChart();
            m_scroll->verticalScrollBar()->setValue(scrolled);
        },
        Qt::QueuedConnection);
}

// The history chart is held to the room below its heading in the tab's first screen, so both
// arches show at once whatever the window; it scales down to that height and keeps its shape.
void TreatmentsTab::fitHistoryChart()
{
    QWidget *content = m_scroll->widget();
    if (!m_historyChart || !content)
        return;
    constexpr int below = 24;     // the card's bottom padding and a little of the page under it
    constexpr int smallest = 240; // on a very short window the page scrolls instead
    const int top = m_historyChart->mapTo(content, QPoint(0, 0)).y();
    m_historyChart->setMaximumHeight(
        std::max(smallest, m_scroll->viewport()->height() - top - below));
}

bool TreatmentsTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitHistoryChart();
    return QWidget::eventFilter(watched, event);
}

QWidget *TreatmentsTab::makeEmpty(const S &s, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"treatmentsEmpty"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 60, 0, 0);
    layout->setSpacing(10);
    auto *icon = new QLabel(box);
    icon->setPixmap(
        PatientGlyph::symbolIcon(PatientGlyph::tooth, QColor::fromRgba(AppPalette::gold), 44)
            .pixmap(44, 44));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *message = plainLabel(s(u"empty"), AppFont::cairo(15, 600), TextRole::Muted, box);
    message->setObjectName(u"emptyMessage"_s);
    message->setAlignment(Qt::AlignCenter);
    layout->addWidget(message);
    return box;
}

QWidget *TreatmentsTab::makeSummary(const S &s, QWidget *parent)
{
    auto *card = new SoftCard(parent);
    card->setObjectName(u"treatmentSummary"_s);
    card->setPadding(QMargins(16, 14, 16, 14));
    const std::optional<Treatment> chosen = TreatmentsTabRules::selected(m_treatments, m_selectedId);
    QString title = s(u"jawLastState");
    if (chosen)
        title = chosen->type ? chosen->type->label(s.isAr()) : s(u"treatmentHistory");
    auto *heading = plainLabel(title, AppFont::cairo(16, 800), TextRole::Heading, card);
    heading->setObjectName(u"summaryTitle"_s);
    card->contentLayout()->addWidget(heading);
    card->contentLayout()->addWidget(
        plainLabel(s(u"tapTreatment"), AppFont::cairo(12, 400), TextRole::Muted, card));
    auto *legend = new QWidget(card);
    legend->setObjectName(u"treatmentLegend"_s);
    auto *flow = new FlowLayout(legend, 16, 10);
    flow->setContentsMargins(0, 4, 0, 4);
    const QList<LookupItem> all = m_session ? m_session->treatmentTypes() : QList<LookupItem>();
    for (const LookupItem &type : all) {
        if (type.matchesAge(m_age))
            flow->addWidget(legendDot(ToothCatalog::typeColor(type), type.label(s.isAr()), legend));
    }
    card->contentLayout()->addWidget(legend);
    const Dentition dentition = ToothCatalog::forAge(m_age);
    ToothChartOptions options;
    options.dentition = dentition;
    options.view = m_view;
    options.colors = chartColors();
    options.showColors = true;
    options.readOnly = true;
    options.onTap = [](int) {};
    options.title = s(dentition == Dentition::primary ? u"primaryTeeth" : u"permanentTeeth");
    auto *chart = new ToothChart(options, card);
    chart->setObjectName(u"historyChart"_s);
    QPointer<ToothChart> guard(chart);
    chart->setOptions([&] {
        ToothChartOptions next = options;
        next.onViewChanged = [this, guard](ToothView view) {
            m_view = view;
            if (!guard)
                return;
            ToothChartOptions changed = guard->options();
            changed.view = view;
            guard->setOptions(changed);
        };
        return next;
    }());
    // The chart keeps a size that reads at a glance, also on a wide window.
    chart->setMaximumWidth(chartMaxWidth);
    m_historyChart = chart;
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(chart, 100);
    centred->addStretch(1);
    card->contentLayout()->addLayout(centred);
    return card;
}

QWidget *TreatmentsTab::makeCard(const Treatment &treatment, const S &s, QWidget *parent)
{
    auto *card = new SoftCard(parent);
    card->setObjectName(u"treatmentCard"_s);
    card->setProperty("treatmentId", treatment.id);
    card->setPadding(QMargins(16, 10, 8, 12));
    card->setTappable(true);
    const bool isSelected = m_selectedId == treatment.id;
    card->setProperty("selected", isSelected);
    const QString type = treatment.type ? treatment.type->label(s.isAr()) : QString();
    card->setAccessibleName(type + u' ' + treatment.date);
    connect(card, &SoftCard::tapped, this, [this, id = treatment.id] {
        const std::optional<qint64> next = TreatmentsTabRules::toggled(m_selectedId, id);
        // The card that was tapped is made again: from the event loop.
        QMetaObject::invokeMethod(
            this, [this, next] { setSelectedId(next); }, Qt::QueuedConnection);
    });

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *name = plainLabel(type, AppFont::cairo(15, 700), TextRole::Body, card);
    name->setObjectName(u"treatmentType"_s);
    header->addWidget(name, 1);
    auto *badge = new StatusBadge(s(TreatmentsTabRules::statusKey(treatment.status)),
                                  treatment.status,
                                  card);
    badge->setObjectName(u"treatmentStatus"_s);
    header->addWidget(badge, 0, Qt::AlignVCenter);
    auto *more = iconButton(u"treatmentMenuButton"_s,
                            glyphIcon(PatientGlyph::more, AppColors::fgMuted(this), 22),
                            s(u"more"),
                            card);
    connect(more, &QAbstractButton::clicked, this, [this, treatment, more] {
        openMenu(treatment, more);
    });
    header->addWidget(more, 0, Qt::AlignVCenter);
    card->contentLayout()->addLayout(header);

    auto *date = plainLabel(treatment.date, AppFont::cairo(13, 400), TextRole::Muted, card);
    date->setObjectName(u"treatmentDate"_s);
    card->contentLayout()->addWidget(date);
    if (!treatment.teeth.isEmpty()) {
        QStringList numbers;
        for (const TreatmentTooth &tooth : treatment.teeth)
            numbers.append(tooth.toothNumber);
        auto *teeth = plainLabel(s(u"teeth") + u": "_s + numbers.join(u" · "_s),
                                 AppFont::cairo(13, 600),
                                 TextRole::Body,
                                 card);
        teeth->setObjectName(u"treatmentTeeth"_s);
        card->contentLayout()->addWidget(teeth);
    }
    if (QWidget *canals = makeCanals(treatment, s, card))
        card->contentLayout()->addWidget(canals);
    if (treatment.notes && !treatment.notes->isEmpty()) {
        auto *notes = plainLabel(*treatment.notes, AppFont::cairo(13, 400), TextRole::Body, card);
        notes->setObjectName(u"treatmentNotes"_s);
        card->contentLayout()->addWidget(notes);
    }
    if (isSelected) {
        TreatmentImagesRow::Options options;
        options.strings = s;
        options.baseUrl = PictureLoading::serverBaseOf(this);
        options.remote = treatment.images;
        if (!m_uploadingId)
            options.onAdd = [this, treatment] {
                startTask(addImages(treatment), "treatment image upload");
            };
        options.busy = m_uploadingId == treatment.id;
        card->contentLayout()->addWidget(new TreatmentImagesRow(std::move(options), card));
        new CardBorder(ToothCatalog::typeColor(treatment.type), card);
    }
    return card;
}

QWidget *TreatmentsTab::makeCanals(const Treatment &treatment, const S &s, QWidget *parent)
{
    const QList<TreatmentTooth> teeth = TreatmentsTabRules::teethWithCanals(treatment);
    if (teeth.isEmpty())
        return nullptr;
    auto *block = new QWidget(parent);
    block->setObjectName(u"treatmentCanals"_s);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(6);
    auto *heading = plainLabel(s(u"canal"), AppFont::cairo(13, 800), TextRole::Heading, block);
    layout->addWidget(heading);
    auto *boxes = new QWidget(block);
    auto *flow = new FlowLayout(boxes, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const TreatmentTooth &tooth : teeth) {
        auto *box = new QFrame(boxes);
        box->setObjectName(u"canalBox"_s);
        box->setStyleSheet(
            u"QFrame#canalBox { background: rgba(212, 175, 55, 31); border-radius: 12px; }"_s);
        auto *lines = new QVBoxLayout(box);
        lines->setContentsMargins(12, 8, 12, 8);
        lines->setSpacing(2);
        lines->addWidget(plainLabel(s(u"tooth") + u' ' + tooth.toothNumber,
                                    AppFont::cairo(12, 800),
                                    TextRole::Body,
                                    box));
        auto *canals = plainLabel(CanalCatalog::format(tooth.canalLength.value_or(QString()),
                                                       s.isAr(),
                                                       u"\n"_s),
                                  AppFont::cairo(12, 400),
                                  TextRole::Muted,
                                  box);
        canals->setWordWrap(false);
        lines->addWidget(canals);
        flow->addWidget(box);
    }
    layout->addWidget(boxes);
    return block;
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
            rebuild();
            return;
        }
        // The reload makes the tab again: nothing of it is touched after this.
        reloadFile();
    });
    m_uploadingId = treatment.id;
    upload->start();
    if (m_uploadingId)
        rebuild();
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
            // The rebuilt card may be the one that reported: from the event loop.
            QMetaObject::invokeMethod(
                this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        return;
    }
}
