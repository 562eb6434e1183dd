#include "features/patients/patients_screen.h"

#include "core/models/model_format_error.h"
#include "core/network/http_client.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/date_time_pickers.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/glyph_icon.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/patient_avatar.h"
#include "core/widgets/session_view.h"
#include "core/widgets/soft_card.h"
#include "features/patients/patient_delete_confirm.h"
#include "features/shell/shell_layout.h"

#include <engine/channels.h>
#include <engine/engine_context.h>
#include <engine/messenger.h>
#include <lookup/lookup.h>
#include <router/router.h>

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

// --- filters and sort keys -------------------------------------------------------------------

bool PatientFilters::isActive() const
{
    return gender || treatmentTypeId || date || sort != u"created_at" || order != u"desc";
}

const QList<QString> &PatientSort::keys()
{
    static const QList<QString> all = {u"created_at"_s,
                                       u"name"_s,
                                       u"age"_s,
                                       u"last_treatment"_s,
                                       u"next_appointment"_s};
    return all;
}

QStringView PatientSort::labelKey(QStringView key)
{
    if (key == u"name")
        return u"name";
    if (key == u"age")
        return u"age";
    if (key == u"last_treatment")
        return u"sortLastTreatment";
    if (key == u"next_appointment")
        return u"sortNearestAppointment";
    return u"date";
}

QString PatientSort::orderAfterChoosing(QStringView key, const QString &current)
{
    if (key == u"last_treatment")
        return u"desc"_s;
    if (key == u"next_appointment")
        return u"asc"_s;
    return current;
}

namespace {

constexpr int wideMaxWidth = 1120;
constexpr QMargins widePadding{28, 16, 28, 0};
constexpr int narrowSide = 16;
constexpr QRgb whatsAppGreen = 0xFF25D366;

// Glyphs of the toolkit's icon set.
constexpr Glyph searchGlyph{0xE8B6};
constexpr Glyph filterGlyph{0xEF4F};
constexpr Glyph phoneGlyph{0xE0B0};
constexpr Glyph moreGlyph{0xE5D4};
constexpr Glyph refreshGlyph{0xE5D5};
constexpr Glyph calendarGlyph{0xE935};
constexpr Glyph editGlyph{0xE3C9};
constexpr Glyph deleteGlyph{0xE872};

QString digitsOf(const std::optional<QString> &phone)
{
    QString digits;
    for (const QChar c : phone.value_or(QString())) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

// The chat logo: a round speech bubble with its tail at the lower left and a handset inside.
QIcon whatsAppIcon(int size)
{
    return paintedIcon(size, [](QPainter &p, const QRectF &r) {
        const QColor green = QColor::fromRgba(whatsAppGreen);
        const qreal s = r.width();
        const QRectF circle(s * 0.12, s * 0.08, s * 0.8, s * 0.8);
        QPainterPath bubble;
        bubble.addEllipse(circle);
        QPainterPath tail;
        tail.moveTo(s * 0.2, s * 0.62);
        tail.lineTo(s * 0.08, s * 0.94);
        tail.lineTo(s * 0.42, s * 0.84);
        tail.closeSubpath();
        bubble = bubble.united(tail);
        p.setPen(QPen(green, s * 0.08));
        p.setBrush(Qt::NoBrush);
        p.drawPath(bubble);
        const QRectF handset = circle.adjusted(s * 0.17, s * 0.17, -s * 0.17, -s * 0.17);
        paintGlyph(p, phoneGlyph, handset, int(handset.height()), green);
    });
}

QToolButton *iconButton(const QString &objectName,
                        const QIcon &icon,
                        const QString &tip,
                        QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(44, 44);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QLabel *boldHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppFont::cairo(14, 700));
    setTextRole(label, TextRole::Body);
    return label;
}

QPushButton *textButton(const QString &objectName, const QString &label, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(label);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFont::cairo(13, 700));
    button->setStyleSheet(u"QPushButton { color: #8B6914; border: none; padding: 6px 10px; "
                          u"background: transparent; }"
                          u"QPushButton:hover { background: rgba(212, 175, 55, 40); "
                          u"border-radius: 8px; }"_s);
    return button;
}

// The removable chip of one active filter: the label in 12 bold and a close mark of 16 that
// runs the removal.
struct FilterChip
{
    static AppChip *make(const QString &label,
                         const QString &objectName,
                         std::function<void()> onDelete,
                         QWidget *parent)
    {
        auto *chip = new AppChip(label, AppChip::Kind::Removable, parent);
        chip->setObjectName(objectName);
        chip->setFont(AppFont::cairo(12, 700));
        chip->setAccessibleName(label);
        QObject::connect(chip, &AppChip::removeRequested, chip, std::move(onDelete));
        return chip;
    }
};

// A reply of the list: a list, a map holding one (or null) under "data", or null; every element
// a record.
QList<Patient> readPatients(const QJsonValue &reply)
{
    QJsonValue rows = reply;
    if (rows.isObject())
        rows = rows.toObject().value(u"data");
    if (rows.isNull() || rows.isUndefined())
        return {};
    if (!rows.isArray())
        throw ModelFormatError(u"patients: the list is not an array"_s);
    QList<Patient> patients;
    const QJsonArray array = rows.toArray();
    patients.reserve(array.size());
    for (const QJsonValue &row : array) {
        if (!row.isObject())
            throw ModelFormatError(u"patients: a list element is not an object"_s);
        patients.append(Patient::fromJson(row.toObject()));
    }
    return patients;
}

// The filter dialog's working copy; the page's filters change only when it is applied.
struct FilterDraft
{
    PatientFilters filters;
    bool reset = false;
};

// The date button of the filter dialog: the picker opens at the draft date (today when none); a
// cancelled picker changes nothing. Everything it needs is held by the coroutine itself, since
// the dialog and its buttons may go while the picker is open.
QCoro::Task<> pickDraftDate(QPointer<QWidget> anchor,
                            std::shared_ptr<FilterDraft> draft,
                            std::function<void()> showDate)
{
    if (!anchor)
        co_return;
    PickDateOptions options;
    options.initial = draft->filters.date.value_or(QDate::currentDate());
    const std::optional<QDate> picked = co_await pickDate(anchor, options);
    if (!anchor || !picked)
        co_return;
    draft->filters.date = *picked;
    showDate();
}

} // namespace

// --- the page --------------------------------------------------------------------------------

PatientsScreen::PatientsScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"PatientsScreen"_s);
    if (Lookup *found = Lookup::of(parent ? parent : this)) {
        if (found->has<HttpClient>())
            m_api = found->get<HttpClient>();
    }
    m_session = SessionView::of(parent ? parent : this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // In the shell the top bar carries the title.
    if (!ShellLayout::inShellOf(parent ? parent : this)) {
        m_title = new QLabel(this);
        m_title->setObjectName(u"patientsTitle"_s);
        m_title->setTextFormat(Qt::PlainText);
        m_title->setAlignment(Qt::AlignCenter);
        m_title->setFont(AppFont::cairo(18, 700));
        m_title->setContentsMargins(16, 12, 16, 12);
        setTextRole(m_title, TextRole::Heading);
        page->addWidget(m_title);
    }

    auto *body = new QWidget;
    body->setObjectName(u"patientsBody"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_search = new QLineEdit;
    m_search->setObjectName(u"patientSearch"_s);
    m_search->setClearButtonEnabled(true);
    m_search->setStyleSheet(u"QLineEdit#patientSearch { min-height: 36px; max-height: 36px; "
                            u"padding: 0px 8px; }"_s);
    m_search->setFixedHeight(40);
    m_search->addAction(glyphIcon(searchGlyph, AppColors::fgMuted(this), 20),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { startLoad(false); });

    m_filterButton = new OutlineBtn(QString());
    m_filterButton->setObjectName(u"filterButton"_s);
    m_filterButton->setFixedHeight(40);
    connect(m_filterButton, &QAbstractButton::clicked, this, [this] { openFilters(); });

    auto *refresh = iconButton(u"refreshButton"_s, QIcon(), QString(), nullptr);
    refresh->setFixedSize(40, 40);
    connect(refresh, &QAbstractButton::clicked, this, [this] { startLoad(false); });
    m_refreshButton = refresh;

    m_toolbar = new PageToolbar({.addLabel = strings()(u"addPatient"),
                                 .onAdd = [this] { add(); },
                                 .search = m_search,
                                 .filters = {m_filterButton, refresh}},
                                body);
    m_toolbar->setObjectName(u"patientsToolbar"_s);
    if (m_toolbar->addButton())
        m_toolbar->addButton()->setObjectName(u"addPatientButton"_s);
    column->addWidget(m_toolbar);

    m_chipRow = new QWidget(body);
    m_chipRow->setObjectName(u"activeFilters"_s);
    m_chipLayout = new FlowLayout(m_chipRow, 8, 8);
    m_chipLayout->setContentsMargins(0, 0, 0, 12);
    column->addWidget(m_chipRow);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"patientScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = newList();
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);

    m_status = new LoadStatus(m_scroll, body);
    m_status->setObjectName(u"patientsStatus"_s);
    connect(m_status, &LoadStatus::retry, this, [this] { startLoad(false); });
    column->addWidget(m_status, 1);

    auto *clamp = new DesktopClamp(body, wideMaxWidth, std::nullopt, this);
    clamp->setPaddings(widePadding, QMargins());
    page->addWidget(clamp, 1);

    // Pull-to-refresh has no drag on a desktop: F5 and the refresh button do the same.
    auto *reloadKey = new QShortcut(QKeySequence::Refresh, this);
    reloadKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reloadKey, &QShortcut::activated, this, [this] { startLoad(false); });

    m_watcher = new DesktopWidthWatcher(this);
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, [this] { applyWidth(); });

    if (m_session)
        connect(m_session, &SessionView::changed, this, [this] { retranslate(); });
    retranslate();
    applyWidth();

    if (Lookup *found = Lookup::of(parent ? parent : this); found && found->has<DataRefresh>())
        listenForDataChanges(found->get<DataRefresh>(), this);
    startLoad(false);
}

PatientsScreen::~PatientsScreen() = default;

bool PatientsScreen::isAr() const
{
    return m_session ? m_session->isAr() : true;
}

S PatientsScreen::strings() const
{
    return S(isAr());
}

std::optional<QString> PatientsScreen::telLink(const std::optional<QString> &phone)
{
    const QString digits = digitsOf(phone);
    if (digits.isEmpty())
        return std::nullopt;
    return u"tel:"_s + digits;
}

std::optional<QString> PatientsScreen::whatsAppLink(const std::optional<QString> &phone)
{
    const QString digits = digitsOf(phone);
    if (digits.isEmpty())
        return std::nullopt;
    QString host = QStringLiteral(QUILLARA_WHATSAPP_HOST);
    while (host.endsWith(u'/'))
        host.chop(1);
    return host + u'/' + digits;
}

void PatientsScreen::onDataChanged()
{
    startLoad(true);
}

void PatientsScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        rebuildCards();
    QWidget::changeEvent(event);
}

// --- loading ---------------------------------------------------------------------------------

void PatientsScreen::startLoad(bool silent)
{
    load(silent);
}

QCoro::Task<> PatientsScreen::load(bool silent)
{
    const quint64 serial = ++m_loadSerial;
    if (!silent || m_patients.isEmpty()) {
        m_loading = true;
        refreshStatus();
    }

    ApiQuery query;
    query.append({u"search"_s, m_search->text().trimmed()});
    if (m_filters.gender)
        query.append({u"gender"_s, *m_filters.gender});
    if (m_filters.treatmentTypeId)
        query.append({u"treatment_type_id"_s, QString::number(*m_filters.treatmentTypeId)});
    if (m_filters.date)
        query.append({u"date"_s, WireFormat::date(*m_filters.date)});
    query.append({u"sort"_s, m_filters.sort});
    query.append({u"order"_s, m_filters.order});
    query.append({u"per_page"_s, u"50"_s});
    GetOptions options;
    options.query = std::move(query);

    const OwnerGuard guard(this);
    std::optional<QList<Patient>> rows;
    std::optional<ApiException> failure;
    try {
        if (!m_api)
            throw ApiException(ApiText::cannotConnect.toString(),
                               std::nullopt,
                               ApiText::offlineCode.toString());
        const QJsonValue reply = co_await m_api->get(u"/patients"_s, std::move(options));
        if (!guard)
            co_return;
        rows = readPatients(reply);
    } catch (const ApiException &error) {
        failure = error;
    } catch (const ModelFormatError &error) {
        failure = ApiException(error.message(), std::nullopt, u"format"_s);
    } catch (const std::exception &error) {
        failure = ApiException(QString::fromUtf8(error.what()), std::nullopt, u"format"_s);
    }
    if (!guard)
        co_return;
    // A newer load has started since: its outcome is the one that matches the page.
    if (serial != m_loadSerial)
        co_return;

    if (rows) {
        m_patients = std::move(*rows);
        m_error.reset();
        rebuildCards();
    } else if (failure) {
        m_error = failure;
        if (!m_patients.isEmpty())
            showAppFlash(this, *failure);
    }
    m_loading = false;
    refreshStatus();
    Q_EMIT loadFinished();
}

void PatientsScreen::refreshStatus()
{
    std::optional<QString> error;
    if (m_error && m_patients.isEmpty())
        error = appErrorMessage(*m_error);
    m_status->setState(m_loading, error, m_patients.isEmpty());
}

// --- filters ---------------------------------------------------------------------------------

QCoro::Task<> PatientsScreen::openFilters()
{
    const S s = strings();
    const QList<LookupItem> types = m_session ? m_session->treatmentTypes() : QList<LookupItem>();
    auto draft = std::make_shared<FilterDraft>();
    draft->filters = m_filters;

    auto *dialog = new ModalDialog(this, {.outsideTap = OutsideTap::Cancel, .maxWidth = 420});
    dialog->setObjectName(u"patientFilterDialog"_s);
    dialog->setTitle(s(u"filter"));

    auto *scroll = new QScrollArea(dialog);
    scroll->setObjectName(u"filterScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea#filterScroll { background: transparent; }"_s);
    auto *content = new QWidget;
    content->setObjectName(u"filterContent"_s);
    content->setStyleSheet(u"QWidget#filterContent { background: transparent; }"_s);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(8);

    // Sort key and order.
    column->addWidget(boldHeading(s(u"sort"), content));
    auto *ascending = new AppChip(u"A → Z"_s, AppChip::Kind::Choice, content);
    ascending->setObjectName(u"orderAsc"_s);
    ascending->setAccessibleName(u"A → Z"_s);
    auto *descending = new AppChip(u"Z → A"_s, AppChip::Kind::Choice, content);
    descending->setObjectName(u"orderDesc"_s);
    descending->setAccessibleName(u"Z → A"_s);
    for (AppChip *chip : {ascending, descending})
        chip->setCheckable(true);
    const auto showOrder = [draft, ascending, descending] {
        ascending->setChecked(draft->filters.order == u"asc");
        descending->setChecked(draft->filters.order != u"asc");
    };
    auto *sortBox = PageFilterDropdown::create<QString>(
        draft->filters.sort,
        PatientSort::keys(),
        [s](const QString &key) { return s(PatientSort::labelKey(key)); },
        [draft, showOrder](const QString &key) {
            if (key.isEmpty())
                return;
            draft->filters.sort = key;
            draft->filters.order = PatientSort::orderAfterChoosing(key, draft->filters.order);
            showOrder();
        },
        QIcon(),
        s(u"sort"),
        content);
    sortBox->setObjectName(u"sortDropdown"_s);
    sortBox->setAccessibleName(s(u"sort"));
    column->addWidget(sortBox);
    auto *orderRow = new QHBoxLayout;
    orderRow->setSpacing(8);
    orderRow->addWidget(ascending);
    orderRow->addWidget(descending);
    orderRow->addStretch(1);
    column->addLayout(orderRow);
    connect(ascending, &QAbstractButton::clicked, dialog, [draft, showOrder] {
        draft->filters.order = u"asc"_s;
        showOrder();
    });
    connect(descending, &QAbstractButton::clicked, dialog, [draft, showOrder] {
        draft->filters.order = u"desc"_s;
        showOrder();
    });
    showOrder();

    // Gender.
    column->addSpacing(6);
    column->addWidget(boldHeading(s(u"gender"), content));
    auto *genderRow = new QHBoxLayout;
    genderRow->setSpacing(8);
    struct GenderChoice
    {
        QStringView key;
        std::optional<QString> value;
    };
    const QList<GenderChoice> genders = {{u"all", std::nullopt},
                                         {u"male", u"male"_s},
                                         {u"female", u"female"_s}};
    auto genderChips = std::make_shared<QList<std::pair<AppChip *, std::optional<QString>>>>();
    const auto showGender = [draft, genderChips] {
        for (const auto &[chip, value] : *genderChips)
            chip->setChecked(draft->filters.gender == value);
    };
    for (const GenderChoice &choice : genders) {
        auto *chip = new AppChip(s(choice.key), AppChip::Kind::Choice, content);
        chip->setObjectName(u"genderChip_"_s + choice.key.toString());
        chip->setAccessibleName(s(choice.key));
        chip->setCheckable(true);
        genderRow->addWidget(chip);
        genderChips->append({chip, choice.value});
        connect(chip, &QAbstractButton::clicked, dialog, [draft, showGender, value = choice.value] {
            draft->filters.gender = value;
            showGender();
        });
    }
    genderRow->addStretch(1);
    column->addLayout(genderRow);
    showGender();

    // Treatment type.
    column->addSpacing(6);
    column->addWidget(boldHeading(s(u"treatmentType"), content));
    QVariantList typeOptions{QVariant()};
    QHash<qint64, QString> typeLabels;
    for (const LookupItem &type : types) {
        typeOptions.append(QVariant::fromValue(type.id));
        typeLabels.insert(type.id, type.label(s.isAr()));
    }
    auto *typeBox = new PageFilterDropdown(
        draft->filters.treatmentTypeId ? QVariant::fromValue(*draft->filters.treatmentTypeId)
                                       : QVariant(),
        typeOptions,
        [s, typeLabels](const QVariant &value) {
            if (!value.isValid())
                return s(u"all");
            return typeLabels.value(value.value<qint64>(), s(u"treatmentType"));
        },
        [draft](const QVariant &value) {
            if (value.isValid())
                draft->filters.treatmentTypeId = value.value<qint64>();
            else
                draft->filters.treatmentTypeId.reset();
        },
        QIcon(),
        s(u"treatmentType"),
        content);
    typeBox->setObjectName(u"treatmentTypeDropdown"_s);
    typeBox->setAccessibleName(s(u"treatmentType"));
    column->addWidget(typeBox);

    // Date.
    column->addSpacing(6);
    column->addWidget(boldHeading(s(u"date"), content));
    auto *dateButton = new OutlineBtn(QString(), std::nullopt, content);
    dateButton->setObjectName(u"filterDateButton"_s);
    dateButton->setIcon(glyphIcon(calendarGlyph, QColor::fromRgba(AppPalette::darkGold), 16));
    auto *clearDate = textButton(u"clearFilterDate"_s, s(u"clearFilters"), content);
    const auto showDate = [draft, dateButton, clearDate, s] {
        const QString text = draft->filters.date ? WireFormat::date(*draft->filters.date)
                                                 : s(u"date");
        dateButton->setText(text);
        dateButton->setAccessibleName(text);
        clearDate->setVisible(draft->filters.date.has_value());
    };
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(dateButton);
    dateRow->addStretch(1);
    column->addLayout(dateRow);
    auto *clearRow = new QHBoxLayout;
    clearRow->addWidget(clearDate);
    clearRow->addStretch(1);
    column->addLayout(clearRow);
    connect(dateButton, &QAbstractButton::clicked, dialog, [draft, showDate, dateButton] {
        pickDraftDate(dateButton, draft, showDate);
    });
    connect(clearDate, &QAbstractButton::clicked, dialog, [draft, showDate] {
        draft->filters.date.reset();
        showDate();
    });
    showDate();
    column->addStretch(1);

    scroll->setWidget(content);
    scroll->setMinimumHeight(qMin(content->sizeHint().height() + 4, 420));
    dialog->contentLayout()->addWidget(scroll);

    auto *reset = textButton(u"filterReset"_s, s(u"clearFilters"), dialog);
    dialog->addActionButton(reset);
    connect(reset, &QAbstractButton::clicked, dialog, [draft, dialog] {
        draft->reset = true;
        dialog->accept();
    });
    dialog->addCancelButton(s(u"cancel"))->setObjectName(u"filterCancel"_s);
    auto *apply = new QPushButton(s(u"applyFilters"));
    apply->setObjectName(u"filterApply"_s);
    apply->setAccessibleName(s(u"applyFilters"));
    apply->setCursor(Qt::PointingHandCursor);
    apply->setFont(AppFont::cairo(14, 800));
    apply->setMinimumHeight(40);
    // The label colour of the page's add button on the same fill: readable on both greens.
    const AppTheme &theme = AppTheme::current();
    apply->setStyleSheet(
        u"QPushButton#filterApply { background: %1; color: %2; border: "
        u"none; border-radius: 12px; padding: 6px 18px; }"_s.arg(theme.scheme.primary.name(),
                                                                 theme.scheme.onPrimary.name()));
    dialog->addActionButton(apply);
    connect(apply, &QAbstractButton::clicked, dialog, &ModalDialog::accept);

    const OwnerGuard guard(this);
    const int result = co_await dialog->exec();
    if (!guard || result != ModalDialog::Accepted)
        co_return;
    m_filters = draft->reset ? PatientFilters() : draft->filters;
    rebuildChips();
    refreshFilterButton();
    co_await load(false);
}

void PatientsScreen::clearFilters()
{
    m_filters = PatientFilters();
    rebuildChips();
    refreshFilterButton();
    startLoad(false);
}

QString PatientsScreen::genderLabel(const S &s, QStringView gender) const
{
    if (gender == u"male")
        return s(u"male");
    if (gender == u"female")
        return s(u"female");
    return s(u"all");
}

QString PatientsScreen::treatmentLabel(const S &s, qint64 id) const
{
    if (m_session) {
        for (const LookupItem &type : m_session->treatmentTypes()) {
            if (type.id == id)
                return type.label(s.isAr());
        }
    }
    return s(u"treatmentType");
}

QString PatientsScreen::sortLabel(const S &s, QStringView key) const
{
    return s(PatientSort::labelKey(key));
}

QList<PatientsScreen::ActiveChip> PatientsScreen::activeChips(const S &s) const
{
    QList<ActiveChip> chips;
    if (m_filters.gender)
        chips.append({genderLabel(s, *m_filters.gender),
                      u"genderFilterChip"_s,
                      [](PatientFilters &f) { f.gender.reset(); }});
    if (m_filters.treatmentTypeId)
        chips.append({treatmentLabel(s, *m_filters.treatmentTypeId),
                      u"treatmentFilterChip"_s,
                      [](PatientFilters &f) { f.treatmentTypeId.reset(); }});
    if (m_filters.date)
        chips.append({WireFormat::date(*m_filters.date),
                      u"dateFilterChip"_s,
                      [](PatientFilters &f) { f.date.reset(); }});
    if (m_filters.sort != u"created_at" || m_filters.order != u"desc")
        chips.append({sortLabel(s, m_filters.sort) + u" · "_s
                          + (m_filters.order == u"asc" ? u"A→Z"_s : u"Z→A"_s),
                      u"sortFilterChip"_s,
                      [](PatientFilters &f) {
                          f.sort = u"created_at"_s;
                          f.order = u"desc"_s;
                      }});
    return chips;
}

void PatientsScreen::rebuildChips()
{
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
    for (const ActiveChip &chip : activeChips(s)) {
        m_chipLayout->addWidget(FilterChip::make(
            chip.label,
            chip.objectName,
            [this, clear = chip.clear] {
                clear(m_filters);
                // The chip goes away with the rebuild, so
                // the load starts from the event loop.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        rebuildChips();
                        refreshFilterButton();
                        startLoad(false);
                    },
                    Qt::QueuedConnection);
            },
            m_chipRow));
    }
    auto *clear = textButton(u"clearFiltersButton"_s, s(u"clearFilters"), m_chipRow);
    connect(clear, &QAbstractButton::clicked, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { clearFilters(); }, Qt::QueuedConnection);
    });
    m_chipLayout->addWidget(clear);
}

void PatientsScreen::refreshFilterButton()
{
    const QColor color = m_filters.isActive() ? QColor::fromRgba(AppPalette::darkGold)
                                              : AppColors::fgMuted(this);
    m_filterButton->setIcon(glyphIcon(filterGlyph, color, 16));
    m_filterButton->setProperty("filtersActive", m_filters.isActive());
}

// --- navigation and links --------------------------------------------------------------------

void PatientsScreen::add()
{
    Router *router = Router::of(this);
    if (!router)
        return;
    router->push(u"/patients/new"_s, {}, this, [this](const QVariant &) { startLoad(false); });
}

void PatientsScreen::edit(const Patient &patient)
{
    Router *router = Router::of(this);
    if (!router)
        return;
    router->push(u"/patients/"_s + QString::number(patient.id) + u"/edit"_s,
                 {},
                 this,
                 [this](const QVariant &) { startLoad(true); });
}

void PatientsScreen::openPatient(const Patient &patient)
{
    Router *router = Router::of(this);
    if (!router)
        return;
    router->push(u"/patients/"_s + QString::number(patient.id), {}, this, [this](const QVariant &) {
        startLoad(true);
    });
}

void PatientsScreen::openTel(const std::optional<QString> &phone)
{
    if (const auto link = telLink(phone))
        launch(*link);
}

void PatientsScreen::openWhatsApp(const std::optional<QString> &phone)
{
    if (const auto link = whatsAppLink(phone))
        launch(*link);
}

void PatientsScreen::launch(const QString &url)
{
    const EngineContext *context = EngineContext::current();
    if (!context || !context->messenger())
        return;
    // A link the system cannot open leaves the page as it is.
    context->messenger()->invokeMethod(Channels::UrlLauncher::method.toString(),
                                       Channels::UrlLauncher::launch.toString(),
                                       QVariantMap{{u"url"_s, url}},
                                       this,
                                       [](const MethodResult &) {});
}

// --- deletion --------------------------------------------------------------------------------

QCoro::Task<> PatientsScreen::deletePatient(Patient patient)
{
    const S s = strings();
    const OwnerGuard guard(this);
    const bool confirmed = co_await confirmDeletePatient(this, patient.id, s);
    if (!confirmed || !guard)
        co_return;
    {
        // Closes on every way out of this block, also when the page goes away meanwhile.
        BlockingProgress progress(this, s(u"deleting"));
        std::optional<ApiException> failure;
        try {
            if (!m_api)
                throw ApiException(ApiText::cannotConnect.toString(),
                                   std::nullopt,
                                   ApiText::offlineCode.toString());
            co_await m_api->deleteResource(u"/patients/"_s + QString::number(patient.id));
        } catch (const ApiException &error) {
            failure = error;
        }
        if (!guard)
            co_return;
        if (failure)
            showAppFlash(this, *failure);
        progress.close();
    }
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
    m_filterButton->setText(s(u"filter"));
    m_filterButton->setAccessibleName(s(u"filter"));
    const QString refreshTip = s.isAr() ? u"تحديث"_s : u"Refresh"_s;
    auto *refresh = static_cast<QToolButton *>(m_refreshButton);
    refresh->setIcon(glyphIcon(refreshGlyph, QColor::fromRgba(AppPalette::darkGold), 22));
    refresh->setToolTip(refreshTip);
    refresh->setAccessibleName(refreshTip);
    m_status->setEmptyMessage(s(u"empty"));
    m_status->setEmptyPicture(QString());
    m_status->setRetryLabel(s(u"retry"));
    refreshFilterButton();
    rebuildChips();
    rebuildCards();
    refreshStatus();
}

void PatientsScreen::applyWidth()
{
    const bool wide = m_watcher->isWide();
    const int side = wide ? 0 : narrowSide;
    m_chipLayout->setContentsMargins(side, 0, side, 12);
    m_listLayout->setContentsMargins(side, 0, side, 24);
}

QWidget *PatientsScreen::newList()
{
    auto *list = new QWidget;
    list->setObjectName(u"patientList"_s);
    list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(list);
    m_listLayout->setSpacing(10);
    const int side = m_watcher && !m_watcher->isWide() ? narrowSide : 0;
    m_listLayout->setContentsMargins(side, 0, side, 24);
    return list;
}

void PatientsScreen::rebuildCards()
{
    if (!m_scroll)
        return;
    // The cards are made in a list that is not on screen yet and put in place at once: a list
    // built in place would be laid out again for every card. The old list goes from the event
    // loop (a card's own click may have led here).
    const int scrolled = m_scroll->verticalScrollBar()->value();
    QWidget *list = newList();
    const S s = strings();
    // Drawn once per rebuild and shared by every card.
    const CardIcons icons{whatsAppIcon(22),
                          glyphIcon(phoneGlyph, QColor::fromRgba(AppPalette::gold), 22),
                          glyphIcon(moreGlyph, AppColors::fgMuted(this), 22)};
    for (const Patient &patient : std::as_const(m_patients))
        m_listLayout->addWidget(makeCard(patient, s, icons, list));
    // Keeps a short list at the top.
    m_listLayout->addStretch(1);
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_list = list;
    m_scroll->setWidget(list);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget *PatientsScreen::makeCard(const Patient &patient,
                                  const S &s,
                                  const CardIcons &icons,
                                  QWidget *list)
{
    auto *card = new SoftCard(list);
    card->setObjectName(u"patientCard"_s);
    card->setProperty("patientId", patient.id);
    card->setPadding(QMargins(14, 12, 8, 12));
    card->setTappable(true);
    card->setAccessibleName(patient.name);
    connect(card, &SoftCard::tapped, this, [this, patient] { openPatient(patient); });

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new PatientAvatar(patient.name, 44, card), 0, Qt::AlignVCenter);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    // Lines start at the page's start, also for a name written in the other script. Fixed line
    // heights keep a long list cheap to lay out (no height-for-width per card).
    const Qt::Alignment start = (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight
                                                                      : Qt::AlignLeft)
                                | Qt::AlignAbsolute | Qt::AlignVCenter;
    auto *name = new QLabel(patient.name, card);
    name->setObjectName(u"patientName"_s);
    name->setTextFormat(Qt::PlainText);
    name->setFont(AppFont::cairo(15, 700));
    name->setAlignment(start);
    name->setFixedHeight(24);
    name->setMinimumWidth(0);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextRole(name, TextRole::Body);
    text->addWidget(name);
    QStringList lines;
    if (patient.age)
        lines.append(s(u"age") + u": "_s + QString::number(*patient.age));
    if (patient.gender == u"male" || patient.gender == u"female")
        lines.append(s(u"gender") + u": "_s + s(*patient.gender));
    for (const QString &line : std::as_const(lines)) {
        auto *label = new QLabel(line, card);
        label->setObjectName(u"patientInfo"_s);
        label->setTextFormat(Qt::PlainText);
        label->setFont(AppFont::cairo(13, 400));
        label->setAlignment(start);
        label->setFixedHeight(20);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setTextRole(label, TextRole::Muted);
        text->addWidget(label);
    }
    row->addLayout(text, 1);

    if (!digitsOf(patient.phone).isEmpty()) {
        auto *whatsApp = iconButton(u"whatsAppButton"_s, icons.whatsApp, s(u"whatsapp"), card);
        connect(whatsApp, &QAbstractButton::clicked, this, [this, phone = patient.phone] {
            openWhatsApp(phone);
        });
        row->addWidget(whatsApp, 0, Qt::AlignVCenter);
        auto *call = iconButton(u"callButton"_s, icons.call, s(u"call"), card);
        connect(call, &QAbstractButton::clicked, this, [this, phone = patient.phone] {
            openTel(phone);
        });
        row->addWidget(call, 0, Qt::AlignVCenter);
    }

    auto *more = iconButton(u"patientMenuButton"_s, icons.more, s(u"more"), card);
    // The menu is made when it is asked for: a long list would otherwise carry one per card.
    connect(more, &QAbstractButton::clicked, this, [this, more, patient] {
        const S s = strings();
        auto *menu = new QMenu(more);
        menu->setObjectName(u"patientMenu"_s);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction *editAction = menu->addAction(glyphIcon(editGlyph, AppColors::fg(this), 18),
                                              s(u"edit"));
        editAction->setObjectName(u"editPatientAction"_s);
        QAction *deleteAction = menu->addAction(glyphIcon(deleteGlyph,
                                                          QColor::fromRgba(AppPalette::red),
                                                          18),
                                                s(u"delete"));
        deleteAction->setObjectName(u"deletePatientAction"_s);
        connect(editAction, &QAction::triggered, this, [this, patient] { edit(patient); });
        connect(deleteAction, &QAction::triggered, this, [this, patient] {
            deletePatient(patient);
        });
        const QPoint corner = layoutDirection() == Qt::RightToLeft ? more->rect().bottomLeft()
                                                                   : more->rect().bottomRight();
        menu->popup(
            more->mapToGlobal(corner)
            - QPoint(layoutDirection() == Qt::RightToLeft ? 0 : menu->sizeHint().width(), 0));
    });
    row->addWidget(more, 0, Qt::AlignVCenter);

    card->contentLayout()->addLayout(row);
    return card;
}
