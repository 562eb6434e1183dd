/*
 * Runs the page that adds a patient, or edits one when given an id. The constructor finds the API
 * client and session, builds an app bar (only outside the shell) and a width-capped scrolling form
 * inside a LoadStatus. In edit mode load() fetches the record and fills the fields, while a new
 * patient's form is ready at once. The phone field is a PhoneField over one lasting
 * PhoneEditingController, and it is rebuilt, along with the AppForm, whenever the number is set
 * from outside. m_ready and m_saving gate both the save button and save() itself, and a successful
 * save returns to the list.
 */
#include "features/patients/patient_form_screen.h"

#include "core/api/api_exception.h"
#include "core/api/start_task.h"
#include "core/models/model_format_error.h"
#include "core/network/http_client.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/utils/validators.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_form.h"
#include "core/widgets/form_width.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_writes.h"
#include "core/widgets/phone_field.h"
#include "core/widgets/session_view.h"
#include "features/common/patient_glyphs.h"
#include "features/common/patient_page_parts.h"
#include "features/common/shell_layout.h"
#include "features/patients/contacts_picker.h"
#include "features/patients/patient_form_rules.h"

#include "lookup/lookup.h"
#include "router/router.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace PatientPageParts;

namespace PatientFormParts {

// The gender choice: a bold label and two radio buttons side by side; "required" under them
// while none is chosen, once the form has been checked.
class GenderField final : public FormField
{
public:
    // The label, both radios and the group are members created with this field as parent.
    explicit GenderField(QWidget *parent)
        : FormField(parent)
    {
        setObjectName(u"genderField"_s);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setFont(AppFont::cairo(14, 700));
        setTextRole(m_label, TextRole::Body);
        editorLayout()->addWidget(m_label);
        auto *row = new QHBoxLayout;
        row->setSpacing(24);
        for (QRadioButton *radio : {m_male, m_female}) {
            radio->setFont(AppFont::cairo(14, 400));
            radio->setCursor(Qt::PointingHandCursor);
            m_group.addButton(radio);
            row->addWidget(radio);
        }
        m_male->setObjectName(u"genderMale"_s);
        m_female->setObjectName(u"genderFemale"_s);
        row->addStretch(1);
        editorLayout()->addLayout(row);
        // Each click re-runs the field's hook, so a shown "required" can be updated once a choice
        // is made.
        connect(&m_group, &QButtonGroup::buttonClicked, this, [this] {
            revalidateIfShowingError();
        });
    }

    // No value is returned while neither radio is checked.
    std::optional<QString> value() const
    {
        if (m_male->isChecked())
            return u"male"_s;
        if (m_female->isChecked())
            return u"female"_s;
        return std::nullopt;
    }
    void setValue(const std::optional<QString> &gender)
    {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // both radios are set; no value then clears both.
        m_group.setExclusive(false);
        m_male->setChecked(gender == u"male");
        m_female->setChecked(gender == u"female");
        m_group.setExclusive(true);
        // The pair is one Tab stop, the arrows go between its choices; the stop is the chosen
        // one, as Qt itself keeps it once a choice has had the focus.
        if (!gender)
            return;
        m_male->setFocusPolicy(m_male->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        m_female->setFocusPolicy(m_female->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
    void retranslate(const S &s)
    {
        // The choice marks in the theme's colours: a muted ring, gold once chosen.
        const QString muted = AppColors::fgMuted(this).name();
        // The style sheet is rebuilt on every retranslate, so the muted ring colour follows the
        // current theme.
        setStyleSheet(u"QRadioButton::indicator { width: 14px; height: 14px; border-radius: 9px; "
                      u"border: 2px solid %1; background: transparent; }"
                      u"QRadioButton::indicator:checked { border: 2px solid #D4AF37; background: "
                      u"qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, "
                      u"stop: 0 #D4AF37, stop: 0.55 #D4AF37, stop: 0.65 transparent); }"
                      u"QRadioButton:focus { color: #8B6914; }"_s.arg(muted));
        // The stored text is what check() reports while nothing is chosen.
        m_required = s(u"required");
        m_label->setText(s(u"gender"));
        m_male->setText(s(u"male"));
        m_male->setAccessibleName(s(u"male"));
        m_female->setText(s(u"female"));
        m_female->setAccessibleName(s(u"female"));
    }
    // The focus goes to the chosen radio, or to "male" when none is chosen.
    void focusEditor() override { (m_female->isChecked() ? m_female : m_male)->setFocus(); }

protected:
    // No value means the field passes; otherwise the translated "required" text is the error.
    std::optional<QString> check() const override
    {
        if (value())
            return std::nullopt;
        return m_required;
    }

private:
    QLabel *m_label = new QLabel(this);
    QRadioButton *m_male = new QRadioButton(this);
    QRadioButton *m_female = new QRadioButton(this);
    QButtonGroup m_group{this};
    QString m_required;
};

} // namespace PatientFormParts

namespace {

// The form column is never wider than this; FormWidth applies the cap.
constexpr int formMaxWidth = 480;

// The sheet that asks which of a contact's numbers to take; nothing when it is dismissed.
QCoro::Task<std::optional<QString>> choosePhone(QWidget *anchor, QStringList numbers, S s)
{
    // The sheet opens as a bottom sheet, and a tap outside cancels it.
    auto *sheet = new ModalDialog(anchor,
                                  {.outsideTap = OutsideTap::Cancel,
                                   .placement = ModalPlacement::BottomSheet,
                                   .maxWidth = 520});
    sheet->setObjectName(u"pickPhoneSheet"_s);
    sheet->setTitle(s(u"pickPhone"));
    // Shared so that the row handlers can write the number the coroutine returns after exec.
    auto chosen = std::make_shared<std::optional<QString>>();
    const QIcon phone = glyphIcon(PatientGlyph::phone, QColor::fromRgba(AppPalette::darkGold), 20);
    for (const QString &number : numbers) {
        auto *row = new QPushButton(phone, number, sheet);
        row->setObjectName(u"phoneChoice"_s);
        row->setAccessibleName(number);
        row->setFlat(true);
        row->setMinimumHeight(48);
        row->setCursor(Qt::PointingHandCursor);
        row->setFont(AppFont::cairo(15, 600));
        // A number reads left to right, also in Arabic.
        row->setLayoutDirection(Qt::LeftToRight);
        row->setStyleSheet(u"QPushButton { text-align: left; padding: 6px 12px; border: none; }"
                           u"QPushButton:hover, QPushButton:focus { background: rgba(212, 175, "
                           u"55, 40); border-radius: 10px; }"_s);
        // A row click records its number before accepting, so the value is set by the time exec
        // resumes.
        QObject::connect(row, &QAbstractButton::clicked, sheet, [sheet, chosen, number] {
            *chosen = number;
            sheet->accept();
        });
        sheet->contentLayout()->addWidget(row);
    }
    // Checked after the await, because the page may be destroyed while the sheet is open.
    const OwnerGuard guard(anchor);
    const int result = co_await sheet->exec();
    if (!guard || result != ModalDialog::Accepted)
        co_return std::nullopt;
    // An acceptance without any row click yields the empty optional.
    co_return *chosen;
}

QString optionalLabel(const S &s, QStringView key)
{
    // For example, the address key gives its label followed by " (", the "optional" string and
    // ")".
    return s(key) + u" ("_s + s(u"optional") + u')';
}

} // namespace

// --- the page --------------------------------------------------------------------------------

PatientFormScreen::PatientFormScreen(std::optional<qint64> patientId, QWidget *parent)
    : QWidget(parent)
    , m_patientId(patientId)
    , m_ready(!patientId)
{
    // m_ready starts true when adding, since there is nothing to load, and false when editing
    // until load succeeds.
    setObjectName(u"PatientFormScreen"_s);
    if (m_patientId)
        setProperty("patientId", *m_patientId);
    // Services are looked up from the parent when there is one, otherwise from the page itself.
    const QWidget *context = parent ? parent : this;
    m_api = published<HttpClient>(context);
    m_session = SessionView::of(context);
    // The controller lasts as long as the page; each PhoneField made over it reads its number and
    // country.
    m_phone = new PhoneEditingController(std::nullopt, this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    buildAppBar(page);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"patientFormScroll"_s);
    // The page scrolls to the focused field; the frame itself is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The LoadStatus wraps the scroll area, and the page shows the status widget in its place.
    scroll->setWidget(new FormWidth(buildForm(), formMaxWidth));
    m_status = new LoadStatus(scroll, this);
    m_status->setObjectName(u"patientFormStatus"_s);
    // Retry runs load again, which clears the previous error first.
    connect(m_status, &LoadStatus::retry, this, [this] { startTask(load(), "patient form load"); });
    page->addWidget(m_status, 1);

    if (m_session)
        connect(m_session, &SessionView::changed, this, [this] { retranslate(); });
    retranslate();
    // For a new patient the save button is enabled at once; in edit mode the page shows loading
    // until the record arrives.
    refreshStatus();
    if (m_patientId)
        startTask(load(), "patient form load");
}

PatientFormScreen::~PatientFormScreen() = default;

S PatientFormScreen::strings() const
{
    return stringsOf(m_session);
}

void PatientFormScreen::buildAppBar(QVBoxLayout *page)
{
    // In the shell the top bar carries the title and the way back.
    if (ShellLayout::inShellOf(parentWidget() ? parentWidget() : this))
        return;
    // Outside the shell only, so m_back and m_title stay null inside it, and retranslate checks
    // them.
    auto *bar = new QWidget(this);
    bar->setObjectName(u"patientFormAppBar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    m_back = iconButton(u"backButton"_s, QIcon(), QString(), bar);
    connect(m_back, &QAbstractButton::clicked, this, [this] { goToList(); });
    row->addWidget(m_back);
    m_title = new QLabel(bar);
    m_title->setObjectName(u"patientFormTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(AppFont::cairo(18, 700));
    setTextRole(m_title, TextRole::Heading);
    row->addWidget(m_title, 1);
    page->addWidget(bar);
}

QWidget *PatientFormScreen::buildForm()
{
    auto *column = new QWidget;
    column->setObjectName(u"patientFormColumn"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The contacts button exists only for a new patient, never when editing.
    if (!m_patientId) {
        m_fromContacts = new OutlineBtn(QString(), std::nullopt, column);
        m_fromContacts->setObjectName(u"fromContactsButton"_s);
        connect(m_fromContacts, &QAbstractButton::clicked, this, [this] {
            startTask(pickContact(), "contacts picker");
        });
        layout->addWidget(m_fromContacts);
    }
    m_name = new AppField(QString(), {}, column);
    m_name->setObjectName(u"nameField"_s);
    layout->addWidget(m_name);
    m_phoneSlot = new QVBoxLayout;
    m_phoneSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_phoneSlot);
    rebuildPhoneField(); // made in its place, so Tab finds it after the name
    m_address = new AppField(QString(), {}, column);
    m_address->setObjectName(u"addressField"_s);
    layout->addWidget(m_address);
    m_age = new AppField(QString(), {.inputHints = Qt::ImhDigitsOnly}, column);
    m_age->setObjectName(u"ageField"_s);
    auto *ageBlock = new QVBoxLayout;
    ageBlock->setSpacing(4);
    ageBlock->addWidget(m_age);
    m_ageHint = new QLabel(column);
    m_ageHint->setObjectName(u"ageHint"_s);
    m_ageHint->setTextFormat(Qt::PlainText);
    m_ageHint->setWordWrap(true);
    m_ageHint->setFont(AppFont::cairo(12, 400));
    setTextRole(m_ageHint, TextRole::Muted);
    m_ageHint->setContentsMargins(4, 0, 4, 0);
    ageBlock->addWidget(m_ageHint);
    layout->addLayout(ageBlock);
    m_gender = new PatientFormParts::GenderField(column);
    layout->addWidget(m_gender);
    m_referring = new AppField(QString(), {}, column);
    m_referring->setObjectName(u"referringField"_s);
    layout->addWidget(m_referring);
    m_save = new GoldButton(QString(), column);
    m_save->setObjectName(u"savePatientButton"_s);
    connect(m_save, &QAbstractButton::clicked, this, [this] { startTask(save(), "patient save"); });
    layout->addSpacing(8);
    layout->addWidget(m_save);
    layout->addStretch(1);
    // Enter in any line saves, as the button would.
    for (AppField *field : {m_name, m_address, m_age, m_referring}) {
        if (QLineEdit *line = field->lineEdit())
            connect(line, &QLineEdit::returnPressed, this, [this] {
                startTask(save(), "patient save");
            });
    }
    // The AppForm is made only after every field, including the first phone field, exists.
    makeForm();
    return column;
}

void PatientFormScreen::makeForm()
{
    // Each call replaces the form, so that it validates the current phone field rather than a
    // deleted one.
    delete m_form;
    m_form = new AppForm(this);
    m_form->addFields({m_name, m_phoneField, m_address, m_age, m_gender, m_referring});
}

void PatientFormScreen::rebuildPhoneField()
{
    // The field is made anew from its controller, so it shows the number and country put in.
    const bool again = m_phoneField;
    if (m_phoneField) {
        // The old field is hidden at once and deleted later, outside the current event.
        m_phoneField->hide();
        m_phoneField->deleteLater();
    }
    const S s = strings();
    // Because the controller is shared, the new field starts with whatever number and country were
    // just put into it.
    m_phoneField = new PhoneField(s.isAr(),
                                  m_phone,
                                  s,
                                  {.label = optionalLabel(s, u"phone"), .isRequired = false},
                                  m_name->parentWidget());
    m_phoneField->setObjectName(u"phoneField"_s);
    connect(m_phoneField->numberInput(), &QLineEdit::returnPressed, this, [this] {
        startTask(save(), "patient save");
    });
    m_phoneSlot->addWidget(m_phoneField);
    // On the first build the creation order already gives the right tab order, and buildForm makes
    // the form afterwards.
    if (!again)
        return;
    makeForm();
    // Made after the fields below it, it is put back in its place of the tab order: its own two
    // controls, as the chain links controls (a focus proxy would leave the country button out).
    QWidget *country = m_phoneField->countryButton();
    QWidget::setTabOrder(m_name->lineEdit(), country);
    QWidget::setTabOrder(country, m_phoneField->numberInput());
    QWidget::setTabOrder(m_phoneField->numberInput(), m_address->lineEdit());
}

void PatientFormScreen::retranslate()
{
    const S s = strings();
    // The title and back button exist only when the page is outside the shell.
    if (m_title)
        m_title->setText(s(u"addPatient"));
    if (m_back) {
        m_back->setIcon(
            glyphIcon(PatientGlyph::back, AppColors::fg(this), 22, {.mirrored = s.isAr()}));
        const QString tip = s.isAr() ? u"رجوع"_s : u"Back"_s;
        m_back->setToolTip(tip);
        m_back->setAccessibleName(tip);
    }
    if (m_fromContacts) {
        m_fromContacts->setText(s(u"fromContacts"));
        m_fromContacts->setAccessibleName(s(u"fromContacts"));
        m_fromContacts->setIcon(
            glyphIcon(PatientGlyph::contacts, QColor::fromRgba(AppPalette::darkGold), 20));
    }
    m_name->setLabel(s(u"name"));
    // The validators capture the strings by value, so they are set again on every language change.
    m_name->setValidator(
        [s](const QString &v) { return FieldValidators::required(v, s(u"required")); });
    m_address->setLabel(optionalLabel(s, u"address"));
    m_age->setLabel(s(u"age"));
    m_age->setValidator([s](const QString &v) {
        return FieldValidators::age(v, s(u"required"), s(u"invalidAge"));
    });
    m_ageHint->setText(s(u"ageChildHint"));
    m_gender->retranslate(s);
    m_referring->setLabel(optionalLabel(s, u"referring"));
    m_save->setText(s(u"save"));
    m_save->setAccessibleName(s(u"save"));
    m_save->setIcon(glyphIcon(PatientGlyph::save, AppTheme::current().scheme.onPrimary, 20));
    m_status->setRetryLabel(s(u"retry"));
}

void PatientFormScreen::refreshStatus()
{
    // Save is possible only once the page is ready and no save is running.
    m_save->setEnabled(m_ready && !m_saving);
    // The status shows loading while the page is not ready and there is no error, and shows the
    // error once there is one.
    m_status->setState(!m_ready && !m_loadError, m_loadError, false);
}

void PatientFormScreen::goToList()
{
    // Without a router the page stays where it is.
    if (Router *router = Router::of(this))
        router->go(u"/patients"_s);
}

// --- loading and saving ----------------------------------------------------------------------

QCoro::Task<> PatientFormScreen::load()
{
    // Clears any previous error and shows loading before the request.
    m_loadError.reset();
    refreshStatus();
    const OwnerGuard guard(this);
    std::optional<PatientForm::Values> values;
    std::optional<QString> failure;
    try {
        // A missing client fails the same way as being offline.
        if (!m_api)
            throw ApiException::offline(ApiText::cannotConnect.toString());
        const QJsonValue reply = co_await m_api->get(u"/patients/"_s
                                                     + QString::number(*m_patientId));
        // If the page was destroyed during the request, it returns without touching any member.
        if (!guard)
            co_return;
        // A reply that is not an object is reported through the format-error path.
        if (!reply.isObject())
            throw ModelFormatError(u"patient: the record is not an object"_s);
        values = PatientForm::fromRecord(reply.toObject());
    } catch (const ApiException &error) {
        failure = appErrorMessage(error);
    } catch (const ModelFormatError &error) {
        failure = error.message();
    }
    if (!guard)
        co_return;
    m_loadError = failure;
    // On failure the fields are left alone, m_ready stays false, and the status offers a retry.
    if (values) {
        m_name->setText(values->name);
        m_phone->setValue(values->phone.value_or(QString()));
        m_address->setText(values->address);
        m_age->setText(values->age);
        m_gender->setValue(values->gender);
        m_referring->setText(values->referringDoctor);
        ++m_phoneGeneration;
        // Rebuilds the phone field so that it shows the loaded number set into the controller just
        // above.
        rebuildPhoneField();
        m_ready = true;
    }
    refreshStatus();
    // The signal is emitted after both success and failure.
    Q_EMIT loadFinished();
}

QCoro::Task<> PatientFormScreen::save()
{
    // Refuses while loading, while a save is running, or when any field fails validation; the flag
    // is set before the first await.
    if (!m_ready || m_saving || !m_form->validate())
        co_return;
    m_saving = true;
    m_save->setBusy(true);
    refreshStatus();
    PatientForm::Values values;
    values.name = m_name->text();
    values.address = m_address->text();
    values.age = m_age->text();
    values.gender = m_gender->value();
    values.referringDoctor = m_referring->text();
    // The typed text and the full number both come from the controller, not from the current field
    // widget.
    const QJsonObject body = PatientForm::body(values, m_phone->text(), m_phone->e164());

    const OwnerGuard guard(this);
    // Editing sends a PUT to the patient's own path; adding sends a POST to the collection.
    Write write = m_patientId ? Write::put(u"/patients/"_s + QString::number(*m_patientId), body)
                              : Write::post(u"/patients"_s, body);
    const Submitted sent = co_await submit(m_api, std::move(write));
    if (!guard)
        co_return;
    // Sent and not answered: saving again could add the patient twice, so the list is shown.
    const WriteResult result = reportWrite(this, sent, strings());
    // m_saving stays true and the button stays busy, so no second save can start before the page
    // leaves.
    if (result == WriteResult::MaybeSaved) {
        Q_EMIT saveFinished();
        goToList();
        co_return;
    }
    m_saving = false;
    m_save->setBusy(false);
    refreshStatus();
    Q_EMIT saveFinished();
    // On failure the user stays on the form with the fields intact and saving enabled again.
    if (result == WriteResult::Saved)
        goToList();
}

QCoro::Task<> PatientFormScreen::pickContact()
{
    const S s = strings();
    const OwnerGuard guard(this);
    std::optional<PickedContact> contact;
    try {
        // Any std::exception from the picker ends in an error flash, shown only if the page still
        // exists.
        contact = co_await ContactsPicker::of(this)->pickContact();
    } catch (const std::exception &) {
        // Whatever went wrong in the picker (on the desktop: there is no contacts service).
        if (guard)
            showAppFlash(this, s(u"contactsUnavailable"), FlashKind::Error);
        co_return;
    }
    // No contact means the picker was dismissed, and nothing changes.
    if (!guard || !contact)
        co_return;
    const QStringList candidates = PatientForm::contactCandidates(*contact);
    if (candidates.isEmpty()) {
        showAppFlash(this, s(u"noContactPhone"), FlashKind::Warning);
        co_return;
    }
    // contactCandidates puts the picker's selected number first, so it is taken whenever one was
    // selected.
    QString chosen = candidates.first();
    if (PatientForm::needsChoice(*contact, candidates)) {
        const std::optional<QString> picked = co_await choosePhone(this, candidates, s);
        if (!guard || !picked)
            co_return;
        chosen = *picked;
    }
    // The name field is overwritten only when the contact has a non-blank name.
    const QString name = contact->fullName.value_or(QString()).trimmed();
    if (!name.isEmpty())
        m_name->setText(name);
    // The number goes into the controller first, and the rebuilt field then shows it.
    m_phone->setValue(chosen);
    ++m_phoneGeneration;
    rebuildPhoneField();
    Q_EMIT contactPicked();
}
