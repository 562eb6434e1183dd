/*
 * The patients list page: a heading, a toolbar with search, filter and refresh, a row of removable
 * chips for the active filters, and a recycled list of patient cards. Every load goes through
 * m_load, which issues a ticket per load so that only the newest reply is applied to m_patients.
 * Search, F5, refresh, filter changes, chip removal, deletion, a data refresh and returning from
 * the add, edit or open routes all start loads. Cards are made lazily by RecycledList and bound by
 * index into m_patients with one shared icon set, which is redrawn after theme, language or layout
 * direction changes.
 */
#include "features/patients/patients_screen.h"

#include "core/api/start_task.h"
#include "core/models/json_read.h"
#include "core/network/external_link.h"
#include "core/network/http_client.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/glyph_icon.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/record_deletion.h"
#include "core/widgets/recycled_list.h"
#include "core/widgets/session_view.h"
#include "features/common/list_page.h"
#include "features/common/patient_page_parts.h"
#include "features/patients/patient_card.h"
#include "features/patients/patient_delete_confirm.h"
#include "features/patients/patient_filter_dialog.h"
#include "lookup/lookup.h"
#include "router/router.h"

#include <QEvent>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using PatientPageParts::iconButton;
using PatientPageParts::textButton;

namespace {

// Side margin of the chip row and the list on a narrow window; a wide window uses 0.
constexpr int narrowSide = 16;

// Glyphs of the toolkit's icon set.
constexpr Glyph searchGlyph{0xE8B6};
constexpr Glyph refreshGlyph{0xE5D5};

// The removable chip of one active filter: the label in 12 bold and a close mark of 16 that
// runs the removal.
AppChip *filterChip(const ActivePatientFilter &filter,
                    std::function<void()> onDelete,
                    QWidget *parent)
{
    // The chip is the context of the connection, so the removal callback goes away with the chip.
    auto *chip = new AppChip(filter.label, AppChip::Kind::Removable, parent);
    chip->setObjectName(filter.objectName);
    chip->setFont(AppFont::cairo(12, 700));
    chip->setAccessibleName(filter.label);
    QObject::connect(chip, &AppChip::removeRequested, chip, std::move(onDelete));
    return chip;
}

// A reply of the list: a list, a map holding one (or null) under "data", or null; every element
// a record.
QList<Patient> readPatients(const QJsonValue &reply)
{
    // {"data": [...]} yields the array, a bare array or null is passed on as it is, and a map
    // without "data" yields an undefined value.
    const QJsonValue rows = reply.isObject() ? reply.toObject().value(u"data") : reply;
    return JsonRead::recordList<Patient>(rows, QLatin1StringView("patients"));
}

// The search field's leading magnifier (the other action is Qt's clear button).
QAction *searchMarkOf(const QLineEdit *search)
{
    // Qt's own clear action is recognised by its internal object name; the first other action is
    // the leading magnifier added in buildToolbar, and nullptr comes back when there is none.
    for (QAction *action : search->actions()) {
        if (action->objectName() != u"_q_qlineeditclearaction")
            return action;
    }
    return nullptr;
}

} // namespace

// --- the page --------------------------------------------------------------------------------

PatientsScreen::PatientsScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"PatientsScreen"_s);
    // When there is no parent yet, the page itself is the context for finding the published
    // client, refresh source and session.
    const QWidget *context = parent ? parent : this;
    m_api = published<HttpClient>(context);
    m_session = SessionView::of(context);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_title = ListPage::addHeading(this, page, u"patientsTitle"_s);
    QVBoxLayout *column = ListPage::addColumn(this, page, u"patientsBody"_s);
    buildToolbar(column->parentWidget(), column);
    buildList(column->parentWidget(), column);

    // Pull-to-refresh has no drag on a desktop: F5 and the refresh button do the same.
    auto *reloadKey = new QShortcut(QKeySequence::Refresh, this);
    // F5 only reloads while the focus is inside this page.
    reloadKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reloadKey, &QShortcut::activated, this, [this] { m_load.start(); });

    m_watcher = new DesktopWidthWatcher(this);
    // A change between the wide and narrow layouts resets the side margins.
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, [this] { applyWidth(); });

    if (m_session)
        connect(m_session, &SessionView::changed, this, [this] { retranslate(); });
    // Icons are drawn in the theme's colours: a switch draws them again.
    connect(ThemeNotifier::instance(), &ThemeNotifier::themeChanged, this, [this] {
        if (QAction *mark = searchMarkOf(m_search))
            mark->setIcon(glyphIcon(searchGlyph, AppColors::fgMuted(this), 20));
        refreshFilterButton();
        // Dropping the count to zero first makes the count set by rebuildCards bind every visible
        // card afresh.
        if (m_list)
            m_list->setCount(0); // the cards are made again with the new icons
        rebuildCards();
    });
    // This has to come after the toolbar and list are built, because retranslate uses m_toolbar,
    // m_search, m_filterButton, m_refreshButton and m_status without null checks.
    retranslate();
    applyWidth();

    // A published data change also reloads the list, and the first load starts at once.
    m_load.reloadOnDataChange(published<DataRefresh>(context), this);
    m_load.start();
}

PatientsScreen::~PatientsScreen() = default;

void PatientsScreen::buildToolbar(QWidget *body, QVBoxLayout *column)
{
    m_search = new QLineEdit;
    m_search->setObjectName(u"patientSearch"_s);
    m_search->setClearButtonEnabled(true);
    m_search->setStyleSheet(u"QLineEdit#patientSearch { min-height: 36px; max-height: 36px; "
                            u"padding: 0px 8px; }"_s);
    m_search->setFixedHeight(40);
    m_search->addAction(glyphIcon(searchGlyph, AppColors::fgMuted(this), 20),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_load.start(); });
    // The clear button ends the search: the field is emptied first, then every patient loads.
    if (auto *clear = m_search->findChild<QAction *>(u"_q_qlineeditclearaction"_s)) {
        connect(clear, &QAction::triggered, this, [this] {
            m_search->clear();
            m_load.start();
        });
    }

    m_filterButton = ListPage::filterButton();
    connect(m_filterButton, &QAbstractButton::clicked, this, [this] {
        startTask(openFilters(), "patients filter dialog");
    });

    // The icon, tooltip and accessible name are left empty here; retranslate fills them in the
    // current language and colour.
    auto *refresh = iconButton(u"refreshButton"_s, QIcon(), QString(), nullptr);
    refresh->setFixedSize(40, 40);
    connect(refresh, &QAbstractButton::clicked, this, [this] { m_load.start(); });
    m_refreshButton = refresh;

    m_toolbar = new PageToolbar({.addLabel = strings()(u"addPatient"),
                                 .onAdd = [this] { add(); },
                                 .search = m_search,
                                 .filters = {m_filterButton, refresh}},
                                body);
    m_toolbar->setObjectName(u"patientsToolbar"_s);
    // The toolbar may have no add button, so it is checked before it is named.
    if (m_toolbar->addButton())
        m_toolbar->addButton()->setObjectName(u"addPatientButton"_s);
    column->addWidget(m_toolbar);

    m_chipRow = new QWidget(body);
    m_chipRow->setObjectName(u"activeFilters"_s);
    // Eight pixels of spacing each way between chips; applyWidth later replaces the side margins
    // and keeps the bottom 12.
    m_chipLayout = new FlowLayout(m_chipRow, 8, 8);
    m_chipLayout->setContentsMargins(0, 0, 0, 12);
    column->addWidget(m_chipRow);
}

void PatientsScreen::buildList(QWidget *body, QVBoxLayout *column)
{
    // Cards are made as the list scrolls towards them and bound to the patient of their row.
    m_list = new RecycledList(
        [this](QWidget *parent) { return new PatientCard(cardActions(), parent); },
        [this](QWidget *card, int index) {
            // The index comes from the list's count, which rebuildCards keeps equal to m_patients'
            // size.
            static_cast<PatientCard *>(card)->bind(m_patients.at(index), strings(), m_cardIcons);
        },
        [this](int index) { return PatientCard::heightFor(m_patients.at(index)); });
    m_list->setObjectName(u"patientList"_s);
    m_list->setSpacing(10);

    // The status wraps the list and switches between spinner, empty message, error with retry and
    // the list itself.
    m_status = new LoadStatus(m_list, body);
    m_status->setObjectName(u"patientsStatus"_s);
    connect(m_status, &LoadStatus::retry, this, [this] { m_load.start(); });
    column->addWidget(m_status, 1);
}

bool PatientsScreen::isAr() const
{
    return m_session ? m_session->isAr() : true;
}

S PatientsScreen::strings() const
{
    return S(isAr());
}

QList<LookupItem> PatientsScreen::treatmentTypes() const
{
    // With no session, the filter dialog and chips get no treatment types.
    return m_session ? m_session->treatmentTypes() : QList<LookupItem>();
}

std::optional<QString> PatientsScreen::telLink(const std::optional<QString> &phone)
{
    // Only the digits that digitsOf keeps are used: phone "050 123" gives "tel:050123", and a
    // phone with no digits gives no link, so the card action does nothing.
    const QString digits = PatientCard::digitsOf(phone);
    if (digits.isEmpty())
        return std::nullopt;
    return u"tel:"_s + digits;
}

std::optional<QString> PatientsScreen::whatsAppLink(const std::optional<QString> &phone)
{
    const QString digits = PatientCard::digitsOf(phone);
    if (digits.isEmpty())
        return std::nullopt;
    QString host = QStringLiteral(QUILLARA_WHATSAPP_HOST);
    // Trailing slashes are trimmed so that exactly one slash separates the host from the digits,
    // even when the configured host ends with "//".
    while (host.endsWith(u'/'))
        host.chop(1);
    return host + u'/' + digits;
}

void PatientsScreen::changeEvent(QEvent *event)
{
    // The back and card icons depend on direction, so the cards are bound again before the base
    // class handles the event.
    if (event->type() == QEvent::LayoutDirectionChange)
        rebuildCards();
    QWidget::changeEvent(event);
}

// --- loading ---------------------------------------------------------------------------------

QCoro::Task<> PatientsScreen::load(bool silent)
{
    // A silent load shows the spinner only while nothing is listed: after an edit with 30 rows on
    // screen there is no spinner, but with 0 rows there is.
    const bool spinner = !silent || m_patients.isEmpty();
    const PageLoad::Ticket ticket = m_load.begin(spinner);
    if (spinner)
        refreshStatus();
    // The query joins the current filters with the search text as it stands when the load starts.
    GetOptions options(m_filters.query(m_search->text()));

    const OwnerGuard guard(this);
    Fetched<QList<Patient>> loaded = co_await fetch(m_api,
                                                    u"/patients"_s,
                                                    std::move(options),
                                                    &readPatients);
    // The guard reports whether the page still exists after the await; if it is gone, nothing of
    // it is touched.
    if (!guard)
        co_return;
    // A newer load has started since: its outcome is the one that matches the page.
    if (!m_load.isNewest(ticket))
        co_return;
    showLoaded(std::move(loaded));
}

void PatientsScreen::showLoaded(Fetched<QList<Patient>> loaded)
{
    // This is read before loaded is moved into take; only a reply with a value rebuilds the cards.
    const bool replaced = loaded.value.has_value();
    // An error that take hands back is shown as a flash while the rows already listed stay.
    if (const std::optional<ApiException> flash = m_load.take(std::move(loaded), m_patients))
        showAppFlash(this, *flash);
    if (replaced)
        rebuildCards();
    refreshStatus();
    Q_EMIT loadFinished();
}

void PatientsScreen::refreshStatus()
{
    std::optional<QString> error;
    // The status shows the error only when no rows are listed; otherwise the older rows remain
    // visible.
    if (m_load.error() && m_patients.isEmpty())
        error = appErrorMessage(*m_load.error());
    m_status->setState(m_load.isLoading(), error, m_patients.isEmpty());
}

// --- filters ---------------------------------------------------------------------------------

QCoro::Task<> PatientsScreen::openFilters()
{
    const OwnerGuard guard(this);
    const std::optional<PatientFilters> chosen
        = co_await PatientFilterDialog::choose(this, m_filters, treatmentTypes(), strings());
    // A cancelled dialog returns nothing and leaves the filters and list unchanged.
    if (!guard || !chosen)
        co_return;
    m_filters = *chosen;
    rebuildChips();
    refreshFilterButton();
    // A non-silent load, awaited inside the filter task, so the spinner shows for the new filter.
    co_await load(false);
}

void PatientsScreen::clearFilters()
{
    m_filters = PatientFilters();
    rebuildChips();
    refreshFilterButton();
    m_load.start();
}

void PatientsScreen::rebuildChips()
{
    // takeAt(0) repeated until null empties the row; widgets are hidden at once and deleted from
    // the event loop, so a chip whose signal is still running is not destroyed under it.
    while (QLayoutItem *item = m_chipLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const bool active = m_filters.isActive();
    m_chipRow->setVisible(active);
    if (!active)
        return;
    const S s = strings();
    // One chip per active filter, each with its own clear function for just that filter.
    for (const ActivePatientFilter &filter : activePatientFilters(m_filters, s, treatmentTypes())) {
        m_chipLayout->addWidget(filterChip(
            filter,
            [this, clear = filter.clear] {
                // The filter is changed at once; the chip row and load follow from the queued
                // call.
                clear(m_filters);
                // The chip goes away with the rebuild, so the load starts from the event loop.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        rebuildChips();
                        refreshFilterButton();
                        m_load.start();
                    },
                    Qt::QueuedConnection);
            },
            m_chipRow));
    }
    // The clear-all button comes last in the row, after the chips.
    auto *clear = textButton(u"clearFiltersButton"_s, s(u"clearFilters"), m_chipRow);
    connect(clear, &QAbstractButton::clicked, this, [this] {
        // Queued for the same reason as the chips: clearFilters rebuilds the row and deletes this
        // button.
        QMetaObject::invokeMethod(
            this, [this] { clearFilters(); }, Qt::QueuedConnection);
    });
    m_chipLayout->addWidget(clear);
}

void PatientsScreen::refreshFilterButton()
{
    ListPage::showFiltersActive(m_filterButton, m_filters.isActive());
}

// --- navigation and links --------------------------------------------------------------------

void PatientsScreen::add()
{
    Router *router = Router::of(this);
    if (!router)
        return;
    // Coming back from the add route starts a load with start's default, while edit and open ask
    // for start(true).
    router->push(u"/patients/new"_s, {}, this, [this](const QVariant &) { m_load.start(); });
}

void PatientsScreen::edit(const Patient &patient)
{
    Router *router = Router::of(this);
    if (!router)
        return;
    // For patient 42 the route is "/patients/42/edit".
    router->push(u"/patients/"_s + QString::number(patient.id) + u"/edit"_s,
                 {},
                 this,
                 [this](const QVariant &) { m_load.start(true); });
}

void PatientsScreen::openPatient(const Patient &patient)
{
    Router *router = Router::of(this);
    if (!router)
        return;
    router->push(u"/patients/"_s + QString::number(patient.id), {}, this, [this](const QVariant &) {
        m_load.start(true);
    });
}

// --- deletion --------------------------------------------------------------------------------

QCoro::Task<> PatientsScreen::deletePatient(Patient patient)
{
    const S s = strings();
    const OwnerGuard guard(this);
    // Nothing happens unless the deletion is confirmed and the page still exists.
    const bool confirmed = co_await confirmDeletePatient(this, patient.id, s);
    if (!confirmed || !guard)
        co_return;
    // The list reloads after the request whatever deleteUnderProgress reported, as long as the
    // page still exists.
    co_await deleteUnderProgress(this, m_api, u"/patients/"_s + QString::number(patient.id), s);
    if (!guard)
        co_return;
    co_await load(true);
}

// --- building --------------------------------------------------------------------------------

void PatientsScreen::retranslate()
{
    const S s = strings();
    if (m_title)
        m_title->setText(s(u"patients"));
    if (PageAddButton *addButton = m_toolbar->addButton()) {
        addButton->setText(s(u"addPatient"));
        addButton->setAccessibleName(s(u"addPatient"));
    }
    m_search->setPlaceholderText(s(u"search"));
    m_search->setAccessibleName(s(u"search"));
    // The field's two icon buttons are named for what they do.
    if (QAction *mark = searchMarkOf(m_search)) {
        mark->setText(s(u"search"));
        mark->setToolTip(s(u"search"));
    }
    if (auto *clear = m_search->findChild<QAction *>(u"_q_qlineeditclearaction"_s)) {
        clear->setText(s(u"clearSearch"));
        clear->setToolTip(s(u"clearSearch"));
    }
    m_filterButton->setText(s(u"filter"));
    m_filterButton->setAccessibleName(s(u"filter"));
    // m_refreshButton always holds the QToolButton made in buildToolbar, so the cast holds.
    auto *refresh = static_cast<QToolButton *>(m_refreshButton);
    // The refresh icon uses a fixed dark gold instead of a theme colour, and is redrawn on each
    // retranslate.
    refresh->setIcon(glyphIcon(refreshGlyph, QColor::fromRgba(AppPalette::darkGold), 22));
    refresh->setToolTip(s(u"refresh"));
    refresh->setAccessibleName(s(u"refresh"));
    m_status->setEmptyMessage(s(u"empty"));
    // The empty picture is cleared so the status shows the people icon instead.
    m_status->setEmptyPicture(QString());
    m_status->setEmptyIcon(AppIconKind::People);
    m_status->setRetryLabel(s(u"retry"));
    refreshFilterButton();
    // Chips and cards carry translated text, so both are rebuilt, and the status is refreshed
    // last.
    rebuildChips();
    rebuildCards();
    refreshStatus();
}

void PatientsScreen::applyWidth()
{
    const bool wide = m_watcher->isWide();
    // For example, a wide window gives margins 0, 0, 0, 24 on the list, and a narrow one gives 16,
    // 0, 16, 24.
    const int side = wide ? 0 : narrowSide;
    m_chipLayout->setContentsMargins(side, 0, side, 12);
    m_list->setMargins(QMargins(side, 0, side, 24));
}

PatientCard::Actions PatientsScreen::cardActions()
{
    // Every action captures this page; the cards only call them with their bound patient.
    return {.open = [this](const Patient &patient) { openPatient(patient); },
            .call =
                [this](const Patient &patient) {
                    if (const auto link = telLink(patient.phone))
                        openExternalLink(*link, this);
                },
            .whatsApp =
                [this](const Patient &patient) {
                    if (const auto link = whatsAppLink(patient.phone))
                        openExternalLink(*link, this);
                },
            .edit = [this](const Patient &patient) { edit(patient); },
            .remove =
                [this](const Patient &patient) {
                    // Deletion runs as a detached coroutine labelled for startTask, so the card's
                    // click returns at once.
                    startTask(deletePatient(patient), "patient deletion");
                }};
}

void PatientsScreen::rebuildCards()
{
    if (!m_list)
        return;
    // Drawn once per rebuild and shared by every card.
    m_cardIcons = PatientCard::Icons::make(this);
    // The list's count follows m_patients, and each visible card is bound to its patient again.
    m_list->setCount(int(m_patients.size()));
}
