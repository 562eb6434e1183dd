/*
 * Shows the add and edit form for an appointment: patient, treatment type, date, time and notes.
 * m_state holds every value. Field signals write into it, and the refresh methods push it back
 * into the fields. The constructor builds the fields, then retranslate() fills their labels and
 * choices, then loadPatients() fetches the patient list and, when needed, the one chosen patient.
 * save() validates the fields and the past-moment rule, sends a POST (new) or PUT (edit) and, on
 * success or possible success, routes back to the appointments list with the booked day.
 */
#include "features/appointments/appointment_form_screen.h"

#include "core/api/api_exception.h"
#include "core/api/start_task.h"
#include "core/l10n/ascii_digits.h"
#include "core/models/model_format_error.h"
#include "core/network/http_client.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/date_time_pickers.h"
#include "core/widgets/form_width.h"
#include "core/widgets/page_writes.h"
#include "core/widgets/session_view.h"
#include "data/server_reads.h"
#include "data/server_writes.h"
#include "features/appointments/appointment_glyphs.h"
#include "features/appointments/appointments_state.h"
#include "features/common/choice_field.h"
#include "features/common/shell_layout.h"

#include "lookup/lookup.h"
#include "router/router.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int formMaxWidth = 480;
const QString appointmentsPath = u"/appointments"_s;

QToolButton *backButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(u"backButton"_s);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // At least 44 by 44, so the icon-only button stays easy to hit.
    button->setMinimumSize(44, 44);
    button->setIconSize(QSize(22, 22));
    return button;
}

// The mark at the end of a field that opens a picker.
QLabel *pickerMark(AppIconKind kind, QWidget *parent)
{
    auto *mark = new QLabel(parent);
    mark->setPixmap(appIcon(kind, QColor::fromRgba(AppPalette::darkGold), 20).pixmap(20, 20));
    mark->setFixedSize(40, 40);
    mark->setAlignment(Qt::AlignCenter);
    return mark;
}

} // namespace

AppointmentFormScreen::AppointmentFormScreen(AppointmentFormArgs args, QWidget *parent)
    : QWidget(parent)
    , m_args(std::move(args))
    , m_state(AppointmentFormState::initial(m_args, QDateTime::currentDateTime()))
{
    setObjectName(u"AppointmentFormScreen"_s);
    const QWidget *context = parent ? parent : this;
    m_api = published<HttpClient>(context);
    m_session = SessionView::of(context);
    // The embedded patient of an edited appointment is shown even when the first patients loaded
    // do not hold it.
    if (m_args.appointment && m_args.appointment->patient)
        m_state.patients.append(*m_args.appointment->patient);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // In the shell the top bar carries the title and the way back.
    if (!ShellLayout::inShellOf(context)) {
        auto *bar = new QHBoxLayout;
        bar->setContentsMargins(8, 8, 16, 8);
        QToolButton *back = backButton(this);
        connect(back, &QAbstractButton::clicked, this, [this] { leave(); });
        bar->addWidget(back);
        m_title = new QLabel(this);
        m_title->setObjectName(u"appointmentFormTitle"_s);
        m_title->setTextFormat(Qt::PlainText);
        m_title->setFont(AppFont::cairo(18, 700));
        setTextRole(m_title, TextRole::Heading);
        bar->addWidget(m_title, 1);
        page->addLayout(bar);
    }
    auto *column = new QWidget;
    column->setObjectName(u"appointmentFormColumn"_s);
    buildFields(column);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"appointmentFormScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // FormWidth keeps the field column at most 480 wide inside the scroll area.
    scroll->setWidget(new FormWidth(column, formMaxWidth));
    scroll->viewport()->setAutoFillBackground(false);
    page->addWidget(scroll, 1);

    if (m_session)
        connect(m_session, &SessionView::changed, this, [this] { retranslate(); });
    retranslate();
    // Started after retranslate(), so the fields already have labels and choices while the list
    // loads.
    startTask(loadPatients(), "appointment form patients");
}

AppointmentFormScreen::~AppointmentFormScreen() = default;

bool AppointmentFormScreen::isAr() const
{
    // Without a session, the form is in Arabic.
    return m_session ? m_session->isAr() : true;
}

S AppointmentFormScreen::strings() const
{
    return S(isAr());
}

QList<LookupItem> AppointmentFormScreen::treatmentTypes() const
{
    return m_session ? m_session->treatmentTypes() : QList<LookupItem>();
}

// --- building ---------------------------------------------------------------------------------

void AppointmentFormScreen::buildFields(QWidget *column)
{
    buildChoices(column);
    buildMoment(column);
    m_notes = new AppField(QString(), {.maxLines = 3}, column);
    m_notes->setObjectName(u"notesField"_s);
    m_notes->setText(m_state.notes);
    connect(m_notes, &AppField::textChanged, this, [this](const QString &text) {
        m_state.notes = text;
    });
    m_save = new GoldButton(QString(), column);
    m_save->setObjectName(u"saveButton"_s);
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        startTask(save(), "appointment save");
    });

    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // The visual order of the form, with Save below the notes. Save is not one of the fields the
    // AppForm validates.
    for (QWidget *field :
         std::initializer_list<QWidget *>{m_patient, m_type, m_date, m_time, m_notes, m_save})
        layout->addWidget(field);
    layout->addStretch(1);
    m_form = new AppForm(this);
    m_form->addFields({m_patient, m_type, m_date, m_time, m_notes});
}

void AppointmentFormScreen::buildChoices(QWidget *column)
{
    m_patient = new ChoiceField(QString(), column);
    m_patient->setObjectName(u"patientField"_s);
    // The validator ignores the field's value and judges only m_state.patientId. A patient sent
    // without being found in the list still passes.
    m_patient->setValidator([this](const QVariant &) -> std::optional<QString> {
        if (m_state.patientId)
            return std::nullopt;
        return strings()(u"selectPatient");
    });
    connect(m_patient, &ChoiceField::chosen, this, [this](const QVariant &value) {
        // An invalid value leaves the chosen patient unchanged.
        if (!value.isValid())
            return;
        m_state.choosePatient(value.value<qint64>(), treatmentTypes());
        // The state updates its type from the new patient, so the type choices are rebuilt right
        // after.
        refreshTypes();
    });
    m_type = new ChoiceField(QString(), column);
    m_type->setObjectName(u"typeField"_s);
    connect(m_type, &ChoiceField::chosen, this, [this](const QVariant &value) {
        // An invalid value clears the type.
        m_state.typeId = value.isValid() ? std::optional(value.value<qint64>()) : std::nullopt;
    });
}

// The date and the time: read-only fields that open the pickers, both judged by the past rule.
void AppointmentFormScreen::buildMoment(QWidget *column)
{
    // Shared by the date and time fields. It ignores the text and asks the state whether the
    // combined start is acceptable at the moment of each validation.
    const auto futureCheck = [this](const QString &) -> std::optional<QString> {
        if (const auto key = m_state.futureError(QDateTime::currentDateTime()))
            return strings()(*key);
        return std::nullopt;
    };
    m_date = new AppField(QString(), {.readOnly = true}, column);
    m_date->setObjectName(u"dateField"_s);
    m_date->setValidator(futureCheck);
    m_date->setSuffix(pickerMark(AppIconKind::Calendar, m_date));
    connect(m_date, &AppField::tapped, this, [this] {
        startTask(pickStartDate(), "appointment date picker");
    });
    m_time = new AppField(QString(), {.readOnly = true}, column);
    m_time->setObjectName(u"timeField"_s);
    m_time->setValidator(futureCheck);
    m_time->setSuffix(pickerMark(AppIconKind::Clock, m_time));
    connect(m_time, &AppField::tapped, this, [this] {
        startTask(pickStartTime(), "appointment time picker");
    });
}

void AppointmentFormScreen::retranslate()
{
    const S s = strings();
    if (m_title)
        m_title->setText(isEdit() ? s(u"editAppointment") : s(u"addAppointment"));
    // Found only when the screen built its own bar, outside the shell.
    if (auto *back = findChild<QToolButton *>(u"backButton"_s)) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The chevron points toward the leading edge: right in a right-to-left layout, left
        // otherwise.
        back->setIcon(glyphIcon(rtl ? AppointmentGlyph::chevronRight : AppointmentGlyph::chevronLeft,
                                AppColors::fg(this),
                                22));
        back->setToolTip(s(u"appointments"));
        back->setAccessibleName(s(u"appointments"));
    }
    m_patient->setLabel(s(u"patients"));
    m_type->setLabel(s(u"type"));
    m_date->setLabel(s(u"date"));
    m_time->setLabel(s(u"time"));
    m_notes->setLabel(s(u"notes") + u" ("_s + s(u"optional") + u")"_s);
    m_save->setText(s(u"save"));
    m_save->setAccessibleName(s(u"save"));
    m_save->setIcon(glyphIcon(AppointmentGlyph::save, AppTheme::current().scheme.onPrimary, 16));
    refreshPatients();
    refreshTypes();
    refreshMoment();
}

void AppointmentFormScreen::refreshPatients()
{
    QList<ChoiceField::Choice> choices;
    choices.reserve(m_state.patients.size());
    for (const Patient &patient : std::as_const(m_state.patients))
        choices.append({QVariant::fromValue(patient.id), patient.name});
    m_patient->setChoices(choices,
                          m_state.patientId ? QVariant::fromValue(*m_state.patientId) : QVariant());
}

void AppointmentFormScreen::refreshTypes()
{
    const S s = strings();
    const AppointmentTypeChoice choice = m_state.typeChoice(treatmentTypes());
    QList<ChoiceField::Choice> choices;
    for (const LookupItem &type : choice.options)
        choices.append({QVariant::fromValue(type.id), type.label(s.isAr())});
    m_type->setChoices(choices, choice.value ? QVariant::fromValue(*choice.value) : QVariant());
    m_type->setHint(choice.hintKey ? s(*choice.hintKey) : QString());
}

void AppointmentFormScreen::refreshMoment()
{
    // The locale only chooses the short time format. asciiDigits then puts the result in ASCII
    // digits, while the date always uses the wire format.
    QLocale locale(isAr() ? u"ar"_s : u"en"_s);
    m_date->setText(WireFormat::date(m_state.starts.date()));
    m_time->setText(asciiDigits(locale.toString(m_state.starts.time(), QLocale::ShortFormat)));
    // The fields are re-validated only when one already shows an error. A new moment then clears
    // or updates stale messages without flagging fields that have not yet been judged.
    if (m_date->hasError() || m_time->hasError()) {
        m_date->validate();
        m_time->validate();
    }
}

// --- loading ----------------------------------------------------------------------------------

QCoro::Task<> AppointmentFormScreen::loadPatients()
{
    const OwnerGuard guard(this);
    // Only the first 100 patients are requested. Others are reached through loadChosenPatient().
    GetOptions options(ApiQuery{{u"per_page"_s, u"100"_s}});
    Fetched<QList<Patient>> fetched = co_await fetch(m_api,
                                                     u"/patients"_s,
                                                     std::move(options),
                                                     &AppointmentFormState::readPatients);
    if (!guard)
        co_return;
    std::optional<QList<Patient>> &loaded = fetched.value;
    const std::optional<ApiException> &failure = fetched.failure;
    // Patients already in the state, such as an edited appointment's embedded patient, are
    // appended when the loaded list lacks their id, so merging never drops them.
    if (loaded) {
        // The embedded patient stays when the loaded ones do not hold it.
        for (const Patient &kept : std::as_const(m_state.patients)) {
            if (std::none_of(loaded->cbegin(), loaded->cend(), [&](const Patient &p) {
                    return p.id == kept.id;
                }))
                loaded->append(kept);
        }
        m_state.patients = std::move(*loaded);
    } else if (failure) {
        showAppFlash(this, *failure);
    }
    refreshPatients();
    refreshTypes();
    // Runs only after a successful list load that still lacks the chosen patient.
    if (loaded && m_state.patientId && !m_state.chosenPatient())
        co_await loadChosenPatient();
    // Checked again because the screen may have gone during loadChosenPatient().
    if (guard)
        Q_EMIT patientsLoaded();
}

// A patient named by the route but not among the first patients loaded is read on its own, so
// the field can show it as chosen; without it the field stays empty and the id is still sent.
QCoro::Task<> AppointmentFormScreen::loadChosenPatient()
{
    const OwnerGuard guard(this);
    const qint64 id = *m_state.patientId;
    // Without a client, the field stays without the chosen patient.
    if (!m_api)
        co_return;
    try {
        const QJsonValue reply = co_await m_api->get(u"/patients/"_s + QString::number(id));
        if (!guard || !reply.isObject())
            co_return;
        const Patient patient = Patient::fromJson(reply.toObject());
        // A reply for another id, or a patient added to the list in the meantime, is dropped so
        // that the list never holds the same patient twice.
        if (patient.id != id || m_state.chosenPatient())
            co_return;
        m_state.patients.append(patient);
    } catch (const ApiException &) {
        co_return; // the form stays usable; the failure of the list was already told
    } catch (const ModelFormatError &) {
        co_return;
    }
    refreshPatients();
    refreshTypes();
}

// --- picking the moment -----------------------------------------------------------------------

QCoro::Task<> AppointmentFormScreen::pickStartDate()
{
    const OwnerGuard guard(this);
    PickDateOptions options;
    // Days before today cannot be picked. The time is still judged separately by the past-moment
    // rule.
    options.first = QDate::currentDate();
    options.initial = m_state.starts.date();
    const std::optional<QDate> picked = co_await pickDate(this, options);
    if (!guard || !picked)
        co_return;
    // Only the day changes. The chosen time of day is kept.
    m_state.starts = QDateTime(*picked, m_state.starts.time());
    refreshMoment();
}

QCoro::Task<> AppointmentFormScreen::pickStartTime()
{
    const OwnerGuard guard(this);
    const std::optional<QTime> picked = co_await pickTime(this);
    if (!guard || !picked)
        co_return;
    // Seconds and milliseconds are dropped, so the start is a whole minute.
    m_state.starts = QDateTime(m_state.starts.date(), QTime(picked->hour(), picked->minute()));
    refreshMoment();
}

// --- saving -----------------------------------------------------------------------------------

void AppointmentFormScreen::keyPressEvent(QKeyEvent *event)
{
    // Enter or Return that reaches the screen saves unless a save is already running. Other keys
    // go to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_busy) {
        startTask(save(), "appointment save");
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppointmentFormScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setBusy(busy);
}

void AppointmentFormScreen::leave(std::optional<QDate> bookedDay)
{
    Router *router = Router::of(this);
    if (!router)
        return;
    // With a booked day, the list receives it as the route's argument.
    if (bookedDay)
        router->go(appointmentsPath, QVariant::fromValue(BookedDay::of(*bookedDay)));
    else
        router->go(appointmentsPath);
}

QCoro::Task<> AppointmentFormScreen::save()
{
    // A running save or any invalid field makes the call do nothing.
    if (m_busy || !m_form->validate())
        co_return;
    const S s = strings();
    // The past-moment rule is checked again against the current time. A start that is now in the
    // past is shown as a warning flash and reported through saveFailed.
    if (const auto key = m_state.futureError(QDateTime::currentDateTime())) {
        showAppFlash(this, s(*key), FlashKind::Warning);
        Q_EMIT saveFailed();
        co_return;
    }
    setBusy(true);
    const OwnerGuard guard(this);
    // An edit sends PUT to "/appointments/" followed by the id. A new appointment sends POST to
    // "/appointments". Both use the same body from the state.
    Write write = m_args.id ? Write::put(appointmentsPath + u'/' + QString::number(*m_args.id),
                                         m_state.body())
                            : Write::post(appointmentsPath, m_state.body());
    const Submitted sent = co_await submit(m_api, std::move(write));
    if (!guard)
        co_return;
    switch (reportWrite(this, sent, s)) {
    case WriteResult::Saved:
        // Leaving may tear this screen down, so the guard is checked before setBusy(false) is
        // called.
        leave(m_state.starts.date());
        if (guard)
            setBusy(false);
        co_return;
    case WriteResult::MaybeSaved:
        // The appointment may be booked: Save stays disabled, and the list, read afresh, shows
        // it before it could be booked a second time.
        leave(m_state.starts.date());
        co_return;
    case WriteResult::Failed:
        break;
    }
    // Only a failed write re-enables Save and reports saveFailed.
    setBusy(false);
    Q_EMIT saveFailed();
}
