/*
 * A page that adds a treatment for a patient or edits one. The constructor builds a title and a
 * scrolling column of fields, then loads the patient record, which gives the age and the treatment
 * history and, for an edit, the treatment that fills m_draft once. The fields write into m_draft
 * through callbacks, and the refresh methods draw the fields again from m_draft, m_ready and
 * m_saving. Save hands the body and the new pictures to a TreatmentUpload, whose signals set the
 * id, move pictures from new to stored, and at the end leave the page or show the failure. Each
 * coroutine checks its OwnerGuard after an await, as the page may be gone by then.
 */
#include "features/treatments/treatment_form_screen.h"

#include "core/api/api_exception.h"
#include "core/l10n/reading_direction.h"
#include "core/models/model_format_error.h"
#include "core/network/http_client.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_form.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/date_time_pickers.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_width.h"
#include "core/widgets/heading_label.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_writes.h"
#include "core/widgets/record_deletion.h"
#include "core/widgets/session_view.h"
#include "features/common/choice_field.h"
#include "features/common/patient_glyphs.h"
#include "features/common/patient_page_parts.h"
#include "features/common/shell_layout.h"
#include "features/treatments/canal_catalog.h"
#include "features/treatments/canal_length_dialog.h"
#include "features/treatments/image_files_picker.h"
#include "features/treatments/picture_loading.h"
#include "features/treatments/tooth_catalog.h"
#include "features/treatments/tooth_picker_sheet.h"
#include "features/treatments/treatment_images_row.h"
#include "features/treatments/treatments_tab_rules.h"

#include "core/api/start_task.h"
#include "lookup/lookup.h"
#include "router/router.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace PatientPageParts;

namespace {

// The fields stand in a column no wider than this, however wide the page is.
constexpr int formMaxWidth = 480;
// The glyph a tooth chip shows while its canal has a length.
constexpr Glyph rulerGlyph{0xE41C};

QString optionalLabel(const S &s, QStringView key)
{
    // The key's own text, then the "optional" text in brackets after it.
    return s(key) + u" ("_s + s(u"optional") + u')';
}

QColor withAlpha(QColor color, qreal opacity)
{
    // The colour is taken by value, so the caller's colour stays as it was.
    color.setAlphaF(opacity);
    return color;
}

} // namespace

namespace TreatmentFormParts {

// The two status chips; the chip of the current status is selected, and a tap on the selected
// one keeps it so.
class StatusChoice final : public QWidget
{
public:
    explicit StatusChoice(QWidget *parent)
        : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // A click has already toggled the chip's own check state; setValue then sets both chips
        // from the chosen value, which is what keeps a tapped, already selected chip checked.
        for (AppChip *chip : {m_inProgress, m_completed}) {
            chip->setCheckable(true);
            row->addWidget(chip);
            connect(chip, &QAbstractButton::clicked, this, [this, chip] {
                setValue(chip == m_completed ? u"completed"_s : u"in_progress"_s);
                // Only taps reach onChosen: a setValue from code does not call it.
                if (onChosen)
                    onChosen(m_value);
            });
        }
        m_inProgress->setObjectName(u"statusInProgress"_s);
        m_completed->setObjectName(u"statusCompleted"_s);
        row->addStretch(1);
    }
    // A value other than the two known ones leaves both chips unchecked.
    void setValue(const QString &value)
    {
        m_value = value;
        m_inProgress->setChecked(value == u"in_progress");
        m_completed->setChecked(value == u"completed");
    }
    void retranslate(const S &s)
    {
        m_inProgress->setText(s(u"inProgress"));
        m_inProgress->setAccessibleName(s(u"inProgress"));
        m_completed->setText(s(u"completed"));
        m_completed->setAccessibleName(s(u"completed"));
    }
    std::function<void(const QString &)> onChosen;

private:
    // In-class initialisers run before the constructor's body, so both chips exist when the
    // constructor loops over them.
    AppChip *m_inProgress = new AppChip(QString(), AppChip::Kind::Choice, this);
    AppChip *m_completed = new AppChip(QString(), AppChip::Kind::Choice, this);
    QString m_value;
};

// The teeth card: a tap outside the chips opens the picker; one chip per chosen tooth in the
// history tint of its tooth, with a ruler while it has a canal length. "selectTeeth" under it
// while no tooth is chosen, once the form has been checked.
class TeethField final : public FormField
{
public:
    explicit TeethField(QWidget *parent)
        : FormField(parent)
    {
        setObjectName(u"teethField"_s);
        m_title->setFont(AppFont::cairo(14, 700));
        setTextRole(m_title, TextRole::Body);
        editorLayout()->addWidget(m_title);
        m_card->setObjectName(u"teethCard"_s);
        m_card->setMinimumHeight(88);
        m_card->setCursor(Qt::PointingHandCursor);
        m_card->setFocusPolicy(Qt::StrongFocus);
        // The frame has no click of its own: eventFilter turns its mouse release and keys into a
        // call of onOpen.
        m_card->installEventFilter(this);
        auto *column = new QVBoxLayout(m_card);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(8);
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        m_icon->setPixmap(
            PatientGlyph::symbolIcon(PatientGlyph::tooth, QColor::fromRgba(AppPalette::gold), 22)
                .pixmap(22, 22));
        line->addWidget(m_icon);
        m_pick->setFont(AppFont::cairo(14, 700));
        line->addWidget(m_pick, 1);
        line->addWidget(m_chevron);
        column->addLayout(line);
        m_hint->setWordWrap(true);
        m_hint->setFont(AppFont::cairo(12, 400));
        setTextRole(m_hint, TextRole::Muted);
        column->addWidget(m_hint);
        m_chipsBox->setObjectName(u"toothChips"_s);
        m_chips = new FlowLayout(m_chipsBox, 8, 8);
        m_chips->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_chipsBox);
        editorLayout()->addWidget(m_card);
    }

    std::function<void()> onOpen;
    std::function<void(const QString &)> onChip;

    void show(const ChosenTeeth &teeth, const ToothColorMap &tint, const S &s, bool enabled)
    {
        // The count and the required text are set before the recheck below, which reads both
        // through check().
        m_count = int(teeth.size());
        m_required = s(u"selectTeeth");
        m_title->setText(s(u"teeth"));
        m_pick->setText(s(u"pickTeeth"));
        m_card->setAccessibleName(s(u"pickTeeth"));
        m_chevron->setPixmap(
            appIcon(AppIconKind::ChevronEnd, AppColors::fgMuted(this), 20, s.isAr()).pixmap(20, 20));
        m_hint->setText(teeth.isEmpty() ? s(u"noTeeth") : s(u"canalTapHint"));
        // Old chips are hidden now and deleted from the event loop, since one of them may be the
        // chip whose click led here, through onChip, editCanal and setCanal.
        while (QLayoutItem *item = m_chips->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        for (const auto &[number, canal] : teeth)
            m_chips->addWidget(chip(number, canal, tint, s));
        // An empty chips box is hidden so it leaves no gap under the hint.
        m_chipsBox->setVisible(!teeth.isEmpty());
        m_card->setEnabled(enabled);
        // The style sheet is set on every show so its border colour follows a change between dark
        // and light.
        m_card->setStyleSheet(u"QFrame#teethCard { border: 1px solid %1; border-radius: 14px; }"
                              u"QFrame#teethCard:focus { border: 2px solid #D4AF37; }"_s.arg(
                                  AppColors::isDark(this) ? u"#2A4A40"_s : u"#E0E2DF"_s));
        revalidateIfShowingError();
    }
    void focusEditor() override { m_card->setFocus(); }

protected:
    std::optional<QString> check() const override
    {
        // Only the presence of at least one tooth is checked; the canal texts never block the
        // form.
        if (m_count > 0)
            return std::nullopt;
        return m_required;
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A disabled card, or one with no handler, lets every event through unchanged.
        if (watched == m_card && m_card->isEnabled() && onOpen) {
            const bool key = event->type() == QEvent::KeyPress
                             && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space
                                 || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                                 || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
            // The release, not the press, opens the picker, and the event is taken so the frame
            // does nothing more with it.
            if (event->type() == QEvent::MouseButtonRelease || key) {
                onOpen();
                return true;
            }
        }
        return FormField::eventFilter(watched, event);
    }

private:
    QToolButton *chip(const QString &number,
                      const QString &canal,
                      const ToothColorMap &tint,
                      const S &s)
    {
        auto *button = new QToolButton(m_chipsBox);
        button->setObjectName(u"toothChip"_s);
        button->setProperty("tooth", number);
        button->setText(number);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(AppFont::cairo(13, 700));
        button->setMinimumHeight(32);
        // A canal text of only whitespace counts as none: no ruler, and "hasCanal" is false.
        const bool measured = !canal.trimmed().isEmpty();
        button->setProperty("hasCanal", measured);
        if (measured) {
            button->setIcon(glyphIcon(rulerGlyph, QColor::fromRgba(AppPalette::darkGold), 16));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        // With a length the tip shows it formatted; without one it shows the "canal" text.
        const QString tip = measured ? CanalCatalog::format(canal, s.isAr()) : s(u"canal");
        button->setToolTip(inInterfaceDirection(tip, s.isAr()));
        button->setAccessibleName(s(u"tooth") + u' ' + number + u", "_s + tip);
        // A tooth missing from the tint map takes pale gold; either colour fills the chip at 35%
        // opacity.
        const QColor fill = withAlpha(tint.value(number, QColor::fromRgba(AppPalette::paleGold)),
                                      0.35);
        button->setStyleSheet(
            u"QToolButton { background: %1; border: none; border-radius: 10px; "
            u"padding: 4px 12px; color: %2; } QToolButton:focus { border: 2px "
            u"solid #D4AF37; }"_s.arg(fill.name(QColor::HexArgb), AppColors::fg(this).name()));
        // The tooth number is captured by value, so the chip reports its own tooth whatever the
        // list holds later.
        connect(button, &QToolButton::clicked, this, [this, number] {
            if (onChip)
                onChip(number);
        });
        return button;
    }

    QLabel *m_title = new QLabel(this);
    QFrame *m_card = new QFrame(this);
    QLabel *m_icon = new QLabel(m_card);
    QLabel *m_pick = new QLabel(m_card);
    QLabel *m_chevron = new QLabel(m_card);
    QLabel *m_hint = new QLabel(m_card);
    QWidget *m_chipsBox = new QWidget(m_card);
    // Made in the constructor's body, once m_chipsBox exists to carry it.
    FlowLayout *m_chips = nullptr;
    // The number of chosen teeth at the last show, which check() tests.
    int m_count = 0;
    QString m_required;
};

} // namespace TreatmentFormParts

using TreatmentFormParts::StatusChoice;
using TreatmentFormParts::TeethField;

// --- the page --------------------------------------------------------------------------------

TreatmentFormScreen::TreatmentFormScreen(qint64 patientId,
                                         std::optional<qint64> treatmentId,
                                         QWidget *parent)
    : QWidget(parent)
    , m_patientId(patientId)
    , m_treatmentId(treatmentId)
    , m_ready(!treatmentId)
{
    setObjectName(u"TreatmentFormScreen"_s);
    setProperty("patientId", patientId);
    setProperty("treatmentId", treatmentId ? QVariant(*treatmentId) : QVariant());
    // Services are looked up from the parent when there is one, else from the page itself.
    const QWidget *context = parent ? parent : this;
    m_api = published<HttpClient>(context);
    m_session = SessionView::of(context);
    // Today's date, until an edited treatment's own date replaces it in fillFrom; draftOf keeps
    // this date when the stored one does not read.
    m_draft.date = QDate::currentDate();

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // The title comes first: buildTitle decides m_titleInForm, and buildFields puts m_title in the
    // column when it is set.
    buildTitle(page);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"treatmentFormScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(new FormWidth(buildFields(), formMaxWidth));
    scroll->viewport()->setAutoFillBackground(false);
    // The status view wraps the scroll area, and the page holds the status view in its place.
    m_status = new LoadStatus(scroll, this);
    m_status->setObjectName(u"treatmentFormStatus"_s);
    // A retry loads the whole patient record again.
    connect(m_status, &LoadStatus::retry, this, [this] {
        startTask(loadHistory(), "treatment history load");
    });
    page->addWidget(m_status, 1);

    if (m_session)
        connect(m_session, &SessionView::changed, this, [this] { retranslate(); });
    // Texts and fields are drawn once before the upload check and the load, so the page never
    // shows empty labels.
    retranslate();
    // Before the load, so a running upload's pictures and busy state show at once.
    followRunningUpload();
    startTask(loadHistory(), "treatment history load");
}

TreatmentFormScreen::~TreatmentFormScreen() = default;

// A save of this treatment started by a form that has gone since still runs: its pictures show
// here as not yet stored, and Save waits for it, so the same pictures never go up twice. When
// it ends, what it could not send stays here for a Save of this form; the failure itself was
// told by the upload.
void TreatmentFormScreen::followRunningUpload()
{
    if (!m_treatmentId)
        return;
    // Only an edit can have one: the upload is found by treatment id.
    TreatmentUpload *upload = TreatmentUpload::running(m_api, *m_treatmentId);
    if (!upload)
        return;
    // The pictures it has yet to send become this form's new pictures, so a later Save sends them.
    m_newImages = upload->remaining();
    connect(upload, &TreatmentUpload::pictureUploaded, this, &TreatmentFormScreen::pictureUploaded);
    // Its end only ends the busy state here: no flash and no leaving, unlike saveEnded.
    connect(upload, &TreatmentUpload::finished, this, [this] { setSaving(false); });
    setSaving(true);
}

S TreatmentFormScreen::strings() const
{
    return stringsOf(m_session);
}

void TreatmentFormScreen::buildTitle(QVBoxLayout *page)
{
    // In the shell the top bar carries the way back, and the title stands over the form.
    m_titleInForm = ShellLayout::inShellOf(parentWidget() ? parentWidget() : this);
    m_title = new HeadingLabel(m_titleInForm ? 20 : 18, this);
    m_title->setObjectName(u"treatmentFormTitle"_s);
    // In the shell there is no bar: buildFields puts the title at the top of the column.
    if (m_titleInForm)
        return;
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    // The back arrow is mirrored on a right-to-left page.
    auto *back = iconButton(u"backButton"_s,
                            glyphIcon(PatientGlyph::back,
                                      AppColors::fg(this),
                                      22,
                                      {.mirrored = layoutDirection() == Qt::RightToLeft}),
                            QString(),
                            this);
    connect(back, &QAbstractButton::clicked, this, [this] { leave(); });
    bar->addWidget(back);
    bar->addWidget(m_title, 1);
    page->addLayout(bar);
}

QWidget *TreatmentFormScreen::buildFields()
{
    auto *column = new QWidget;
    column->setObjectName(u"treatmentFormColumn"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 16, 0, 24);
    layout->setSpacing(14);
    if (m_titleInForm)
        layout->addWidget(m_title);
    m_type = new ChoiceField(QString(), column);
    m_type->setObjectName(u"typeField"_s);
    // An invalid value means no type is chosen.
    connect(m_type, &ChoiceField::chosen, this, [this](const QVariant &value) {
        setTypeId(value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt);
    });
    m_date = new AppField(QString(), {.readOnly = true}, column);
    m_date->setObjectName(u"dateField"_s);
    connect(m_date, &AppField::tapped, this, [this] {
        startTask(pickTreatmentDate(), "treatment date picker");
    });
    m_statusLabel = new QLabel(column);
    m_statusLabel->setFont(AppFont::cairo(14, 700));
    setTextRole(m_statusLabel, TextRole::Body);
    m_statusChoice = new StatusChoice(column);
    // Status and notes go straight into the draft; nothing else on the page depends on them.
    m_statusChoice->onChosen = [this](const QString &value) { m_draft.status = value; };
    m_teeth = new TeethField(column);
    m_teeth->onOpen = [this] { startTask(openTeeth(), "tooth selection"); };
    m_teeth->onChip = [this](const QString &tooth) { startTask(editCanal(tooth), "canal length"); };
    m_notes = new AppField(QString(), {.maxLines = 3}, column);
    m_notes->setObjectName(u"notesField"_s);
    connect(m_notes, &AppField::textChanged, this, [this](const QString &text) {
        m_draft.notes = text;
    });
    m_imagesLabel = new QLabel(column);
    m_imagesLabel->setFont(AppFont::cairo(14, 700));
    setTextRole(m_imagesLabel, TextRole::Body);
    m_images = new TreatmentImagesRow({}, column);
    m_save = new GoldButton(QString(), column);
    m_save->setObjectName(u"saveButton"_s);
    connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });
    // The fields stand in this order down the column.
    for (QWidget *field : std::initializer_list<QWidget *>{m_type,
                                                           m_date,
                                                           m_statusLabel,
                                                           m_statusChoice,
                                                           m_teeth,
                                                           m_notes,
                                                           m_imagesLabel,
                                                           m_images,
                                                           m_save})
        layout->addWidget(field);
    layout->addStretch(1);
    m_form = new AppForm(this);
    // Only the type and the teeth take part in save()'s validation.
    m_form->addFields({m_type, m_teeth});
    m_fields = column;
    return column;
}

// --- showing the state -----------------------------------------------------------------------

void TreatmentFormScreen::retranslate()
{
    const S s = strings();
    // The title follows isEditing(), so after treatmentWritten gives a new treatment its id,
    // retranslate shows the edit title.
    const QString title = s(isEditing() ? u"editTreatment" : u"addTreatment");
    m_title->setText(title);
    setAccessibleName(title);
    m_type->setLabel(s(u"type"));
    // The validator captures the strings by value, so it is set again on each retranslate to
    // follow the language.
    m_type->setValidator([s](const QVariant &value) -> std::optional<QString> {
        if (value.isValid())
            return std::nullopt;
        return s(u"selectType");
    });
    m_date->setLabel(s(u"date"));
    m_date->setText(WireFormat::date(m_draft.date));
    m_statusLabel->setText(s(u"status"));
    m_statusChoice->retranslate(s);
    // Sets the chips from the draft, which fillFrom may have filled since the last call.
    m_statusChoice->setValue(m_draft.status);
    m_notes->setLabel(optionalLabel(s, u"notes"));
    m_imagesLabel->setText(optionalLabel(s, u"images"));
    m_save->setText(s(u"save"));
    // The icon in the colour of the button's label: dark on gold, white on green.
    m_save->setIcon(glyphIcon(PatientGlyph::save,
                              AppColors::isDark(this) ? QColor::fromRgba(AppPalette::deepGreen)
                                                      : QColor(Qt::white),
                              20));
    m_save->setAccessibleName(s(u"save"));
    m_status->setRetryLabel(s(u"retry"));
    // Every part drawn from state is drawn again, so a change of language or theme reaches all of
    // them.
    refreshTypes();
    refreshTeeth();
    refreshImages();
    refreshStatus();
}

QList<LookupItem> TreatmentFormScreen::typesOffered() const
{
    // Without a session the list is empty, and the form shows its "no types" note.
    const QList<LookupItem> all = m_session ? m_session->treatmentTypes() : QList<LookupItem>();
    return TreatmentFormRules::typesOffered(all, m_age, m_draft.typeId);
}

void TreatmentFormScreen::refreshTypes()
{
    const S s = strings();
    const QList<LookupItem> offered = typesOffered();
    QList<ChoiceField::Choice> choices;
    for (const LookupItem &type : offered)
        choices.append({QVariant(type.id), type.label(s.isAr())});
    // The current type is passed as the selected value; typesOffered keeps it in the list even
    // when it does not fit the age.
    m_type->setChoices(choices, m_draft.typeId ? QVariant(*m_draft.typeId) : QVariant());
    // The note shows only while the list is empty; otherwise the hint is cleared.
    m_type->setHint(offered.isEmpty() ? s(TreatmentFormRules::noTypesKey(m_age)) : QString());
}

void TreatmentFormScreen::refreshTeeth()
{
    // The chips' colours come from the history for the chosen type, and the card is disabled until
    // the treatment loads or while a save runs.
    m_teeth->show(m_draft.teeth,
                  ToothCatalog::historyColors(m_history, m_draft.typeId),
                  strings(),
                  m_ready && !m_saving);
}

void TreatmentFormScreen::refreshImages()
{
    TreatmentImagesRow::Options options;
    options.strings = strings();
    options.baseUrl = PictureLoading::serverBaseOf(this);
    options.remote = m_remoteImages;
    options.local = m_newImages;
    // Without these handlers the row offers no adding and no deleting while the page loads or
    // saves.
    if (m_ready && !m_saving) {
        options.onAdd = [this] { startTask(pickImages(), "treatment image pick"); };
        options.onDeleteRemote = [this](const TreatmentImage &image) {
            startTask(deleteRemote(image), "treatment image deletion");
        };
        options.onRemoveLocal = [this](int index) {
            // The index is checked because a badge of an older row may ask after the list has
            // changed.
            if (index >= 0 && index < m_newImages.size()) {
                m_newImages.removeAt(index);
                // The badge that asked is part of the row: the row is made again afterwards.
                QMetaObject::invokeMethod(
                    this, [this] { refreshImages(); }, Qt::QueuedConnection);
            }
        };
    }
    m_images->setOptions(std::move(options));
}

void TreatmentFormScreen::refreshStatus()
{
    // Only an edit waits for the load; a new treatment is ready from the start.
    const bool blocked = isEditing() && !m_ready;
    // The spinner shows only while a blocking load runs, and the error only while the page is
    // blocked.
    m_status->setState(blocked && m_loading, blocked ? m_loadError : std::nullopt, false);
    m_fields->setEnabled(m_ready);
    // The busy state keeps the button's enabled state for its end: set that state outside it.
    m_save->setBusy(m_saving);
    if (!m_saving)
        m_save->setEnabled(m_ready);
}

void TreatmentFormScreen::setSaving(bool saving)
{
    m_saving = saving;
    refreshTeeth();
    refreshImages();
    refreshStatus();
}

void TreatmentFormScreen::leave()
{
    // With no router, or nothing under this page, the page stays where it is.
    if (Router *router = Router::of(this); router && router->canPop())
        router->pop();
}

// --- loading ---------------------------------------------------------------------------------

QCoro::Task<> TreatmentFormScreen::loadHistory()
{
    // The guard turns false once the page is destroyed; it is tested after each await.
    const OwnerGuard guard(this);
    m_loading = true;
    m_loadError.reset();
    refreshStatus();
    std::optional<QString> failure;
    try {
        // A missing client is reported like any other offline error, through the same catch.
        if (!m_api)
            throw ApiException::offline(ApiText::cannotConnect.toString());
        const QJsonValue reply = co_await m_api->get(u"/patients/"_s + QString::number(m_patientId));
        // The page went while the request ran: nothing here may be touched.
        if (!guard)
            co_return;
        const QJsonObject record = reply.toObject();
        // Age and history are kept even for an adding page, where they choose the types and the
        // chip colours.
        m_age = TreatmentsTabRules::ageOf(record);
        m_history = TreatmentsTabRules::fromRecord(record);
    } catch (const ApiException &error) {
        failure = appErrorMessage(error);
    } catch (const ModelFormatError &error) {
        failure = appErrorMessage(error);
    }
    if (!guard)
        co_return;
    m_loading = false;
    // Only the first good load of an edit fills the form: after a failed load m_ready stays false,
    // so a retry comes through here again.
    if (isEditing() && !m_ready && !failure) {
        const std::optional<Treatment> edited = TreatmentsTabRules::selected(m_history,
                                                                             m_treatmentId);
        if (edited)
            fillFrom(*edited);
        else
            failure = strings()(u"treatmentNotFound");
    }
    // Adding: a failed load leaves the form usable, as for an adult with no history.
    if (isEditing() && !m_ready)
        m_loadError = failure;
    // Everything is drawn again, the status included, and loadFinished is emitted on failure as
    // well.
    retranslate();
    Q_EMIT loadFinished();
}

void TreatmentFormScreen::fillFrom(const Treatment &treatment)
{
    // Once only: a later reply never overwrites what the user has typed since.
    if (m_filled)
        return;
    m_filled = true;
    // The date set so far is the fallback, so an unreadable stored date leaves today's date.
    m_draft = TreatmentFormRules::draftOf(treatment, m_draft.date);
    m_notes->setText(m_draft.notes);
    m_remoteImages = treatment.images;
    // For an edit this is the only place that makes the form ready, enabling its fields and Save.
    m_ready = true;
}

// --- choosing --------------------------------------------------------------------------------

void TreatmentFormScreen::setTypeId(std::optional<qint64> typeId)
{
    m_draft.typeId = typeId;
    refreshTypes();
    // The teeth are drawn again because their colours depend on the chosen type.
    refreshTeeth();
}

void TreatmentFormScreen::setTeeth(const QStringList &picked)
{
    // Old [("11","12"),("12","")] picked as ["12","21"] gives [("12",""),("21","")]: tooth 11
    // loses its canal text.
    m_draft.teeth = TreatmentFormRules::rechosen(m_draft.teeth, picked);
    refreshTeeth();
}

void TreatmentFormScreen::setCanal(const QString &tooth, const QString &value)
{
    // Every entry with that number takes the value.
    for (auto &entry : m_draft.teeth) {
        if (entry.first == tooth)
            entry.second = value;
    }
    refreshTeeth();
}

void TreatmentFormScreen::addImages(const QStringList &paths)
{
    // Paths are not checked against those already held: the same path picked twice is listed
    // twice.
    m_newImages.append(paths);
    refreshImages();
}

QCoro::Task<> TreatmentFormScreen::pickTreatmentDate()
{
    const OwnerGuard guard(this);
    const std::optional<QDate> picked = co_await pickDate(this);
    // A cancelled picker gives nothing, and the date stays.
    if (!guard || !picked)
        co_return;
    m_draft.date = *picked;
    m_date->setText(WireFormat::date(m_draft.date));
}

QCoro::Task<> TreatmentFormScreen::openTeeth()
{
    const OwnerGuard guard(this);
    // The teeth already chosen, in pick order, are what the picker opens with.
    QStringList chosen;
    for (const auto &entry : std::as_const(m_draft.teeth))
        chosen.append(entry.first);
    const QList<LookupItem> all = m_session ? m_session->treatmentTypes() : QList<LookupItem>();
    // Only the types that fit the age, unlike typesOffered, which also keeps the current type.
    QList<LookupItem> forAge;
    std::copy_if(all.cbegin(), all.cend(), std::back_inserter(forAge), [this](const LookupItem &t) {
        return t.matchesAge(m_age);
    });
    const std::optional<QStringList> picked = co_await showToothPicker(this,
                                                                       ToothCatalog::forAge(m_age),
                                                                       m_treatmentId,
                                                                       m_draft.typeId,
                                                                       chosen,
                                                                       strings(),
                                                                       m_history,
                                                                       forAge);
    if (!guard)
        co_return;
    if (picked)
        setTeeth(*picked);
    refreshTeeth();
}

QCoro::Task<> TreatmentFormScreen::editCanal(QString tooth)
{
    const OwnerGuard guard(this);
    QString current;
    // With the same tooth twice, the last entry's text is the one shown.
    for (const auto &entry : std::as_const(m_draft.teeth)) {
        if (entry.first == tooth)
            current = entry.second;
    }
    const std::optional<QString> value = co_await showCanalLengthDialog(this,
                                                                        current,
                                                                        strings(),
                                                                        tooth);
    // Nothing means cancelled; an empty string is a value and clears the tooth's canal length.
    if (!guard || !value)
        co_return;
    setCanal(tooth, *value);
}

QCoro::Task<> TreatmentFormScreen::pickImages()
{
    const OwnerGuard guard(this);
    const QStringList paths = co_await ImageFilesPicker::of(this)->pickImages(strings());
    // An empty list means the picker was closed without a choice.
    if (!guard || paths.isEmpty())
        co_return;
    addImages(paths);
}

QCoro::Task<> TreatmentFormScreen::deleteRemote(TreatmentImage image)
{
    // The strings are taken before the first await and serve the whole deletion.
    const S s = strings();
    const OwnerGuard guard(this);
    const bool confirmed = co_await confirmDeletion(this,
                                                    s(u"delete"),
                                                    s(u"confirmDeleteTreatmentImage"),
                                                    s);
    if (!confirmed || !guard)
        co_return;
    Write write = Write::remove(u"/treatment-images/"_s + QString::number(image.id));
    const Submitted sent = co_await submit(m_api, std::move(write));
    // reportWrite tells the user the outcome; only a failed write keeps the picture in the form.
    if (!guard || reportWrite(this, sent, s) == WriteResult::Failed)
        co_return;
    // Deleted, or perhaps: the picture goes from the form either way, and the patient file
    // shows what the server holds.
    m_remoteImages.removeIf([&image](const TreatmentImage &i) { return i.id == image.id; });
    refreshImages();
}

// --- saving ----------------------------------------------------------------------------------

void TreatmentFormScreen::save()
{
    // A second press while saving, or before an edit has loaded, does nothing.
    if (m_saving || !m_ready)
        return;
    if (!m_form->validate())
        return;
    // The busy state comes first, so fields and Save are disabled before any request starts.
    setSaving(true);
    const QJsonObject body = TreatmentFormRules::body(m_draft);
    TreatmentUpload::Job job;
    if (m_treatmentId) {
        job.treatment = Write::put(u"/treatments/"_s + QString::number(*m_treatmentId), body);
        job.treatmentId = *m_treatmentId;
    } else {
        // A new treatment is posted under its patient; an edit is put at its own path.
        job.treatment = Write::post(u"/patients/"_s + QString::number(m_patientId)
                                        + u"/treatments"_s,
                                    body);
        job.creates = true;
    }
    // The pictures go as a copy: this page's list then shrinks as pictureUploaded reports each
    // one.
    job.pictures = m_newImages;
    // The requests belong to the upload, not to this page: leaving now drops none of them.
    TreatmentUpload *upload = TreatmentUpload::make(m_api, std::move(job), this, strings());
    // These connections end with the page, while the upload itself runs on.
    connect(upload, &TreatmentUpload::written, this, &TreatmentFormScreen::treatmentWritten);
    connect(upload, &TreatmentUpload::pictureUploaded, this, &TreatmentFormScreen::pictureUploaded);
    connect(upload, &TreatmentUpload::finished, this, &TreatmentFormScreen::saveEnded);
    upload->start();
}

void TreatmentFormScreen::treatmentWritten(qint64 id)
{
    // An edit already has its id; only the first id of a new treatment is kept.
    if (m_treatmentId)
        return;
    // From here on the form edits what it made: a retry never makes a second treatment.
    m_treatmentId = id;
    setProperty("treatmentId", id);
    // The title and the rest follow the page, now editing the treatment it made.
    retranslate();
}

void TreatmentFormScreen::pictureUploaded(const QString &path,
                                          const std::optional<TreatmentImage> &image)
{
    // Uploaded: a retry sends only the rest, and the picture stays in the strip as a stored one.
    if (const qsizetype at = m_newImages.indexOf(path); at >= 0)
        m_newImages.removeAt(at);
    // With no image in the signal the picture leaves the new list but shows in neither list.
    if (image)
        m_remoteImages.append(*image);
    refreshImages();
}

void TreatmentFormScreen::saveEnded(const TreatmentUpload::Outcome &outcome)
{
    // Either case leaves the page with a warning, never with a retry that posts again.
    if (outcome.createdWithoutId || outcome.sent.result() == WriteResult::MaybeSaved) {
        // Posting again could make a second treatment: the patient file is read again instead.
        showAppFlash(this, strings()(u"treatmentMaybeSaved"), FlashKind::Warning);
        Q_EMIT saveFinished();
        leave();
        return;
    }
    // Saved: the page is left at once.
    if (outcome.sent.saved()) {
        Q_EMIT saveFinished();
        leave();
        return;
    }
    // A failure keeps the page open with the pictures not yet sent, and ends the busy state so
    // Save works again; a new treatment that was written before the failure has its id, so that
    // Save puts instead of posting.
    showAppFlash(this, *outcome.sent.failure);
    setSaving(false);
    Q_EMIT saveFinished();
}
