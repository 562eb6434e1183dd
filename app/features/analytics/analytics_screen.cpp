/*
 * Shows the analytics page: a toolbar with two date chips, two count tiles and one board of money
 * figures per currency, all inside a scroll body wrapped by a LoadStatus. PageLoad drives load(),
 * which fetches "/analytics" for m_range, stores the reply in m_data and rebuilds the tiles and
 * boards. Picking a day changes m_range, relabels the chips and starts a non-silent load. A
 * session change calls retranslate(), which also rebuilds the boards. The constructor must build
 * every widget before its first retranslate(), because retranslate() dereferences the chips, tiles
 * and status without checks.
 */
#include "features/analytics/analytics_screen.h"

#include "core/api/start_task.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_config.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/date_time_pickers.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/layout_items.h"
#include "core/widgets/load_status.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/session_view.h"
#include "core/widgets/soft_card.h"
#include "data/server_reads.h"
#include "features/common/dashboard_glyphs.h"
#include "features/common/dashboard_tile.h"
#include "features/common/list_page.h"

#include "lookup/lookup.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The widest the scroll body's content grows.
constexpr int maxContentWidth = 1120;
constexpr int metricWidth = 130;
constexpr int chipHeight = 44;

// Indexed in step with AnalyticsRules::metrics(), so entry i is the icon of metric i.
const std::array<Glyph, 5> metricGlyphs{DashboardGlyph::income,
                                        DashboardGlyph::expenses,
                                        DashboardGlyph::lab,
                                        DashboardGlyph::debts,
                                        DashboardGlyph::net};

// A date chip of the toolbar, drawn like its filter drop-down: a calendar, the label and a
// downward arrow in an outlined box 44 high; the whole chip is the button.
class DateFilterChip final : public QAbstractButton
{
public:
    // StrongFocus lets Tab reach the chip and show the gold focus border. WA_Hover gives the hover
    // events that the underMouse() tint in paintEvent depends on.
    explicit DateFilterChip(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFont(AppFont::cairo(13, 700));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
    }

    // "From 2026-02-03": the label, and the day as one left-to-right run in either language.
    void setLabel(const QString &label, const QString &day)
    {
        // The plain text serves the button text and the accessible name. m_shown adds the isolate
        // marks and is used only for painting and sizing.
        setText(label + u' ' + day);
        m_shown = label + u' ' + AnalyticsRules::leftToRight(day);
        setAccessibleName(text());
        // sizeHint() measures m_shown, so the layout must ask for the size again after each
        // relabel.
        updateGeometry();
        update();
    }

    // The parts are the left margin (12), the icon (16), a gap (8), the text, the gap before the
    // arrow (6), slack (6), the arrow (18) and the right margin (12). For text 100 wide the hint
    // is 178, and paintEvent then gives the label 178 - 30 - 6 - 36 = 106 pixels.
    QSize sizeHint() const override
    {
        // A few pixels of slack so that rounding never elides a label that fits.
        return {12 + 16 + 8 + fontMetrics().horizontalAdvance(m_shown) + 6 + 6 + 18 + 12,
                chipHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        using namespace AppPalette;
        const bool dark = AppColors::isDark(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Insetting by half of the 1.4 pen keeps the whole stroke inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7);
        QColor border = dark ? withOpacity(gold, 0.35) : QColor::fromRgba(lightLine);
        if (hasFocus() || isDown())
            border = QColor::fromRgba(gold);
        p.setPen(QPen(border, 1.4));
        p.setBrush(QColor::fromRgba(dark ? darkField : white));
        p.drawRoundedRect(box, 12, 12);
        // The hover tint is a 6% gold layer painted over the filled box, so it works in both
        // themes.
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(gold, 0.06));
            p.drawRoundedRect(box, 12, 12);
        }
        const Qt::LayoutDirection dir = layoutDirection();
        // Icon, arrow and label rectangles are laid out left to right and mirrored by visualRect,
        // so in a right-to-left layout the calendar sits at the right and the arrow at the left.
        const QRect icon(12, (height() - 16) / 2, 16, 16);
        paintAppIcon(p,
                     AppIconKind::Calendar,
                     QStyle::visualRect(dir, rect(), icon),
                     QColor::fromRgba(darkGold));
        const QRect arrow(width() - 12 - 18, (height() - 18) / 2, 18, 18);
        // The label starts at 36 (12 + 16 + 8) and stops 6 before the arrow. qMax keeps the width
        // from going negative on a very narrow chip.
        const QRect label(36, 0, qMax(0, arrow.left() - 6 - 36), height());
        p.setFont(font());
        p.setPen(QColor::fromRgba(dark ? white : ink));
        const QRect textRect = QStyle::visualRect(dir, rect(), label);
        p.drawText(textRect,
                   Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
                   // Eliding would drop the marks that keep the day in order.
                   fontMetrics().horizontalAdvance(m_shown) <= textRect.width()
                       ? m_shown
                       : fontMetrics().elidedText(m_shown, Qt::ElideRight, textRect.width()));
        paintAppIcon(p,
                     AppIconKind::ChevronDown,
                     QStyle::visualRect(dir, rect(), arrow),
                     QColor::fromRgba(dark ? 0xFFE8EEEB : greyGreen));
    }

private:
    QString m_shown;
};

// One figure of a currency board: a gold icon, the label (small, muted), the value (bold).
QWidget *metricBox(Glyph glyph,
                   const QString &label,
                   const QString &value,
                   const QString &shownValue,
                   QWidget *parent)
{
    // `value` is the plain text and becomes the accessible name and the "figure" property.
    // `shownValue`, with its direction marks, is only what the label displays.
    auto *box = new QWidget(parent);
    box->setObjectName(u"analyticsMetric"_s);
    // At least 130 wide; a long amount widens its figure rather than breaking in two.
    box->setMinimumWidth(metricWidth);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(glyphLabel(glyph, QColor::fromRgba(AppPalette::gold), 22, box));
    auto *name = new QLabel(label, box);
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(u"metricLabel"_s);
    name->setFont(AppFont::cairo(12, 400));
    setTextRole(name, TextRole::Muted);
    column->addWidget(name);
    auto *shown = new QLabel(shownValue, box);
    shown->setTextFormat(Qt::PlainText);
    shown->setObjectName(u"metricValue"_s);
    shown->setFont(AppFont::cairo(15, 700));
    setTextRole(shown, TextRole::Heading);
    column->addWidget(shown);
    box->setAccessibleName(label + u": "_s + value);
    box->setProperty("figure", value);
    return box;
}

} // namespace

// m_range starts as the 30 days up to the moment the screen is built.
AnalyticsScreen::AnalyticsScreen(QWidget *parent)
    : QWidget(parent)
    , m_range(AnalyticsRules::DateRange::initial(QDateTime::currentDateTime()))
{
    setObjectName(u"AnalyticsScreen"_s);
    // Services are looked up from the parent when there is one, else from the screen itself.
    const QWidget *context = parent ? parent : this;
    m_api = published<HttpClient>(context);
    m_session = SessionView::of(context);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_title = ListPage::addHeading(this, page, u"analyticsTitle"_s);

    m_body = new DesktopScrollBody(maxContentWidth);
    m_body->setObjectName(u"analyticsBody"_s);
    m_body->setSpacing(16);
    m_body->addWidget(buildToolbar());
    m_body->addWidget(buildTiles());
    m_boards = new QWidget;
    m_boards->setObjectName(u"currencyBoards"_s);
    m_boardColumn = new QVBoxLayout(m_boards);
    m_boardColumn->setContentsMargins(0, 0, 0, 0);
    m_boardColumn->setSpacing(16);
    m_body->addWidget(m_boards);

    // The LoadStatus wraps the scroll body and takes all of the page's stretch below the heading.
    m_status = new LoadStatus(m_body, this);
    m_status->setObjectName(u"analyticsStatus"_s);
    // Retry and F5 (below) both start a load through m_load, the same way the constructor does.
    connect(m_status, &LoadStatus::retry, this, [this] { m_load.start(); });
    page->addWidget(m_status, 1);

    auto *reloadKey = new QShortcut(QKeySequence::Refresh, this);
    // F5 works only while the focus is on this screen or one of its children.
    reloadKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reloadKey, &QShortcut::activated, this, [this] { m_load.start(); });

    m_watcher = new DesktopWidthWatcher(this);
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, [this] { applyWidth(); });
    if (m_session)
        connect(m_session, &SessionView::changed, this, [this] { retranslate(); });
    // This first retranslate() also builds a board per currency with no data, so zeros show until
    // the reply arrives.
    retranslate();
    applyWidth();

    m_load.reloadOnDataChange(published<DataRefresh>(context), this);
    m_load.start();
}

AnalyticsScreen::~AnalyticsScreen() = default;

S AnalyticsScreen::strings() const
{
    // Without a session, the strings are Arabic.
    return S(m_session ? m_session->isAr() : true);
}

// --- loading ---------------------------------------------------------------------------------

QCoro::Task<> AnalyticsScreen::load(bool silent)
{
    // A silent load shows the spinner only when nothing has loaded yet. A silent reload with
    // figures on screen keeps them visible.
    const bool spinner = !silent || !m_data;
    const PageLoad::Ticket ticket = m_load.begin(spinner);
    if (spinner)
        refreshStatus();
    // The screen may be destroyed while the request is pending. The guard is checked before any
    // member is touched.
    const OwnerGuard guard(this);
    LoadedObject figures = co_await fetchObject(m_api, u"/analytics"_s, GetOptions(m_range.query()));
    // A load for another range has started since: its outcome is the one that matches the chips.
    if (!guard || !m_load.isNewest(ticket))
        co_return;
    // take() stores the outcome into m_data. When it returns an exception, that exception is shown
    // as a flash.
    if (const std::optional<ApiException> flash = m_load.take(std::move(figures), m_data))
        showAppFlash(this, *flash);
    rebuildBoards();
    refreshStatus();
    Q_EMIT loadFinished();
}

void AnalyticsScreen::refreshStatus()
{
    std::optional<QString> error;
    // The status shows an error only when there is nothing to show. With figures loaded, the
    // failure is told by the flash above instead.
    if (m_load.error() && !m_data)
        error = appErrorMessage(*m_load.error());
    m_status->setState(m_load.isLoading(), error, false);
}

// --- the range -------------------------------------------------------------------------------

QCoro::Task<> AnalyticsScreen::pickDay(RangeEnd end)
{
    const bool from = end == RangeEnd::From;
    // The from picker can go no later than the to day, and the to picker no earlier than the from
    // day, which keeps from ≤ to.
    const AnalyticsRules::DateRange::Bounds bounds = from ? m_range.fromBounds()
                                                          : m_range.toBounds();
    const OwnerGuard guard(this);
    const std::optional<QDate> picked
        = co_await pickDate(this, {bounds.first, bounds.initial, bounds.last});
    // A cancelled picker, or a screen gone while the picker was open, leaves the range and the
    // figures as they were.
    if (!guard || !picked)
        co_return;
    (from ? m_range.from : m_range.to) = *picked;
    // Relabels the chips with the new day before the load starts, so the chips always show the
    // range being fetched.
    retranslate();
    co_await load(false);
}

// --- building --------------------------------------------------------------------------------

QWidget *AnalyticsScreen::buildToolbar()
{
    auto *from = new DateFilterChip(nullptr);
    from->setObjectName(u"fromChip"_s);
    connect(from, &QAbstractButton::clicked, this, [this] {
        startTask(pickDay(RangeEnd::From), "analytics range picker");
    });
    // Stored as plain buttons. retranslate() casts them back, which holds only because both are
    // created here as DateFilterChip.
    m_fromChip = from;
    auto *to = new DateFilterChip(nullptr);
    to->setObjectName(u"toChip"_s);
    connect(to, &QAbstractButton::clicked, this, [this] {
        startTask(pickDay(RangeEnd::To), "analytics range picker");
    });
    m_toChip = to;
    auto *toolbar = new PageToolbar({.filters = {from, to}});
    toolbar->setObjectName(u"analyticsToolbar"_s);
    return toolbar;
}

QWidget *AnalyticsScreen::buildTiles()
{
    auto *row = new QWidget;
    row->setObjectName(u"analyticsTiles"_s);
    auto *flow = new FlowLayout(row, 12, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    // The order fixes index 0 as the treatments tile and index 1 as the patients tile, which
    // retranslate() and rebuildBoards() rely on.
    for (const Glyph glyph : {DashboardGlyph::medical, DashboardGlyph::people}) {
        auto *tile = new DashboardTile(glyph, false, row);
        flow->addWidget(tile);
        m_tiles.append(tile);
    }
    m_tiles[0]->setObjectName(u"treatmentsTile"_s);
    m_tiles[1]->setObjectName(u"patientsTile"_s);
    return row;
}

void AnalyticsScreen::applyWidth()
{
    // Tiles are 200 wide on a wide window and 160 otherwise.
    const int width = m_watcher->isWide() ? 200 : 160;
    for (DashboardTile *tile : std::as_const(m_tiles))
        tile->setFixedWidth(width);
}

void AnalyticsScreen::retranslate()
{
    const S s = strings();
    if (m_title)
        m_title->setText(s(u"analytics"));
    static_cast<DateFilterChip *>(m_fromChip)->setLabel(s(u"from"), WireFormat::date(m_range.from));
    static_cast<DateFilterChip *>(m_toChip)->setLabel(s(u"to"), WireFormat::date(m_range.to));
    m_tiles[0]->setLabel(s(u"treatments"));
    m_tiles[1]->setLabel(s(u"patients"));
    m_status->setRetryLabel(s(u"retry"));
    rebuildBoards();
}

void AnalyticsScreen::rebuildBoards()
{
    // The tile values are refreshed on every rebuild, and read "0" before the first reply arrives.
    m_tiles[0]->setValue(AnalyticsRules::count(m_data, "treatments"_L1));
    m_tiles[1]->setValue(AnalyticsRules::count(m_data, "patients"_L1));
    // Old boards are discarded before new ones are added, so each rebuild shows exactly one board
    // per currency of the session's money configuration.
    discardLayoutItems(m_boardColumn);
    const S s = strings();
    // Without a session, a default MoneyConfig decides which currencies get boards.
    const MoneyConfig money = m_session ? m_session->money() : MoneyConfig();
    for (const QString &currency : money.currencies())
        m_boardColumn->addWidget(currencyBoard(s, currency, m_boards));
}

QWidget *AnalyticsScreen::currencyBoard(const S &s, const QString &currency, QWidget *parent) const
{
    auto *board = new SoftCard(parent);
    board->setObjectName(u"currencyBoard"_s);
    board->setProperty("currency", currency);
    QVBoxLayout *column = board->contentLayout();
    column->setSpacing(12);
    auto *title = new QLabel(currencySection(s, currency), board);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(u"boardTitle"_s);
    title->setFont(AppFont::cairo(16, 700));
    setTextRole(title, TextRole::Heading);
    column->addWidget(title);
    auto *figures = new QWidget(board);
    auto *flow = new FlowLayout(figures, 16, 14);
    flow->setContentsMargins(0, 0, 0, 0);
    // With no reply yet, an empty object makes every figure read as zero.
    const QJsonObject data = m_data.value_or(QJsonObject());
    // Index i takes both the metric and its glyph, so metrics() and metricGlyphs must stay the
    // same length and order.
    for (std::size_t i = 0; i < AnalyticsRules::metrics().size(); ++i) {
        const AnalyticsRules::Metric &m = AnalyticsRules::metrics()[i];
        QWidget *shown = metricBox(metricGlyphs[i],
                                   s(m.label),
                                   AnalyticsRules::figureText(s, data, m.member, currency),
                                   AnalyticsRules::figureDisplayText(s, data, m.member, currency),
                                   figures);
        // Each figure records the reply member it came from, next to the board's "currency"
        // property.
        shown->setProperty("member", QString(m.member));
        flow->addWidget(shown);
    }
    column->addWidget(figures);
    return board;
}
