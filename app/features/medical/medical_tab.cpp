/*
 * Builds the scrolling medical-history form of one patient and keeps its answers in m_record, a
 * MedicalRecordState that every input writes into and every rebuild function redraws from. Loading
 * reads the server's record through fetch and, once a base exists, merges it with the unsaved
 * edits against m_base. Saving sends saveBody() with a PUT and makes what was sent the new base. A
 * health problem whose name is not known is created with a POST before it is selected, and the
 * medication check posts one name and shows the server's verdict in a modal alert. The flags
 * m_saving, m_addingHealthProblem and m_checking stop a second run of each task while one is
 * pending, and refreshBusy shows them on the widgets.
 */
#include "features/medical/medical_tab.h"

#include "core/api/api_exception.h"
#include "core/api/start_task.h"
#include "core/models/model_format_error.h"
#include "core/network/http_client.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_spinner.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_width.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_writes.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/session_view.h"
#include "data/server_reads.h"
#include "features/common/patient_glyphs.h"
#include "features/common/patient_page_parts.h"

#include "lookup/lookup.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace PatientPageParts;

namespace {

// Widest the form grows; FormWidth centres it within this width on wide windows.
constexpr int formMaxWidth = 560;
// The dark text colour of the add buttons' stylesheet as ARGB, so the spinner drawn over a busy
// button matches the text it replaces.
constexpr QRgb addButtonText = 0xFF06251C;
// Pale background and dark text of each source box in the medication alert.
constexpr QRgb sourceBackground = 0xFFFBF3D0;
constexpr QRgb sourceText = 0xFF6B5410;
constexpr Glyph robotGlyph{0xF06C}; // the toolkit's assistant face

// A bold heading shown as plain text, so any text set on it is never read as markup; the caller
// sets the text, and the 8 px bottom margin spaces it from what follows.
QLabel *sectionLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppFont::cairo(14, 700));
    label->setContentsMargins(0, 0, 0, 8);
    setTextRole(label, TextRole::Body);
    return label;
}

// A wrapped, muted plain-text hint, 12 point unless `size` says otherwise.
QLabel *mutedHint(QWidget *parent, int size = 12)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(AppFont::cairo(size, 400));
    setTextRole(label, TextRole::Muted);
    return label;
}

// Empties the layout and every layout nested in it. Widgets are hidden at once but deleted through
// deleteLater, so a chip whose own click is still running is not destroyed under its handler; each
// layout item, nested layouts included, is deleted right away.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

// A chip of the women's block: its tap runs `action`, which decides the new selection.
AppChip *choiceChip(const QString &label,
                    const QString &objectName,
                    bool selected,
                    std::function<void()> action,
                    QWidget *parent)
{
    auto *chip = new AppChip(label, AppChip::Kind::Filter, parent);
    chip->setObjectName(objectName);
    chip->setAccessibleName(label);
    chip->setCheckable(true);
    chip->setChecked(selected);
    // The chip is the connection's context, so the action dies with the chip when a rebuild
    // deletes it.
    QObject::connect(chip, &QAbstractButton::clicked, chip, std::move(action));
    return chip;
}

// The health-problem type a POST made, or nothing when the reply names none.
std::optional<LookupItem> createdType(const QJsonValue &reply)
{
    // A reply that is not a map, or a map LookupItem::fromJson rejects, gives nothing;
    // addHealthProblem then turns that into an unexpected-reply failure.
    if (!reply.isObject())
        return std::nullopt;
    try {
        return LookupItem::fromJson(reply.toObject());
    } catch (const ModelFormatError &) {
        return std::nullopt; // told as the unexpected reply it is
    }
}

// --- the medication check's alert --------------------------------------------------------------

ParagraphLabel *paragraph(const QString &text, int size, qreal lineHeight, QWidget *parent)
{
    // A wrapped paragraph of the alert at the given point size and line-height factor.
    auto *label = new ParagraphLabel(text, parent);
    label->setFont(AppFont::cairo(size, 400));
    label->setLineHeight(lineHeight);
    return label;
}

// Wraps `content` in a rounded box painted with `background`, its alpha included. An alphaF of
// 0.12 arrives as roughly 30 of 255 in the rgba() rule. The selector names the box's object name,
// so the rule does not reach the widgets inside it.
QWidget *tintedBox(QWidget *content, const QColor &background, int padding, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"alertBox"_s);
    // A plain QWidget paints no stylesheet background without this attribute.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        u"QWidget#alertBox { background: rgba(%1, %2, %3, %4); border-radius: 12px; }"_s
            .arg(background.red())
            .arg(background.green())
            .arg(background.blue())
            .arg(background.alpha()));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(padding, padding, padding, padding);
    content->setParent(box);
    layout->addWidget(content);
    return box;
}

// Findings come first, under a heading, one tinted box each, marked with the alertSource property.
// Citations are shown only when there are no findings, which matches how MedicationAlertContent
// fills the two.
void addAlertSources(const MedicationAlertContent &alert, const S &s, QVBoxLayout *column)
{
    QWidget *parent = column->parentWidget();
    if (!alert.sources.isEmpty()) {
        auto *heading = sectionLabel(parent);
        heading->setText(s(u"aiSources"));
        column->addWidget(heading);
        for (const QString &source : alert.sources) {
            auto *text = paragraph(source, 12, 1.5, parent);
            text->setColor(QColor::fromRgba(sourceText));
            auto *box = tintedBox(text, QColor::fromRgba(sourceBackground), 10, parent);
            box->setProperty("alertSource", true);
            column->addWidget(box);
        }
    } else if (!alert.citations.isEmpty()) {
        auto *citations = paragraph(alert.citations, 12, 1.45, parent);
        citations->setObjectName(u"alertCitations"_s);
        citations->setTextRole(TextRole::Muted);
        column->addWidget(citations);
    }
}

// The server's answer to a medication check, coloured by its risk. Every text in it is the
// server's, shown as plain text.
QCoro::Task<> showMedicationAlert(QWidget *anchor, QJsonObject reply, S s)
{
    // The reply and the strings are taken by value because the coroutine keeps running while the
    // dialog is open, after the caller's arguments may be gone.
    const MedicationAlertContent alert = MedicationAlertContent::fromReply(reply, s);
    auto *dialog = new ModalDialog(anchor, {.outsideTap = OutsideTap::Cancel, .maxWidth = 520});
    dialog->setObjectName(u"medicationAlert"_s);
    dialog->setTitle(alert.title);
    // The dialog's title label is found by its object name and tinted with the risk colour;
    // without such a label the title keeps the dialog's default look.
    if (auto *title = dialog->findChild<QLabel *>(u"dialogTitle"_s)) {
        title->setTextFormat(Qt::PlainText);
        title->setFont(AppFont::cairo(18, 800));
        title->setStyleSheet(u"color: %1;"_s.arg(alert.color.name()));
    }
    auto *scroll = new QScrollArea(dialog);
    scroll->setObjectName(u"alertScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea#alertScroll { background: transparent; }"_s);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setObjectName(u"alertContent"_s);
    content->setStyleSheet(u"QWidget#alertContent { background: transparent; }"_s);
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(8);
    auto *message = paragraph(alert.message, 14, 1.55, content);
    message->setObjectName(u"alertMessage"_s);
    QColor tint = alert.color;
    // The message box is the risk colour at 12 % opacity, so a high risk gives a faint red box
    // under a red title.
    tint.setAlphaF(0.12f);
    column->addWidget(tintedBox(message, tint, 12, content));
    if (!alert.recommendation.isEmpty()) {
        auto *recommendation = paragraph(alert.recommendation, 13, 1.5, content);
        recommendation->setObjectName(u"alertRecommendation"_s);
        recommendation->setTextRole(TextRole::Muted);
        column->addWidget(recommendation);
    }
    addAlertSources(alert, s, column);
    auto *disclaimer = paragraph(s(u"aiDisclaimer"), 11, 1.4, content);
    disclaimer->setTextRole(TextRole::Muted);
    column->addWidget(disclaimer);
    scroll->setWidget(content);
    // The scroll area is as tall as its content plus 8, up to 460. A content hint of 300 gives
    // 308; one of 700 gives 460, and the rest scrolls.
    scroll->setMinimumHeight(qMin(content->sizeHint().height() + 8, 460));
    dialog->contentLayout()->addWidget(scroll);
    auto *close = dialog->addActionButton(new DialogSaveButton(s(u"aiClose")));
    close->setObjectName(u"alertClose"_s);
    QObject::connect(close, &QAbstractButton::clicked, dialog, &ModalDialog::accept);
    // Returns once the dialog closes, either through Close, which accepts it, or through a tap
    // outside, which cancels it.
    co_await dialog->exec();
}

} // namespace

// --- the tab ---------------------------------------------------------------------------------

MedicalTab::MedicalTab(qint64 patientId, std::optional<QString> gender, QWidget *parent)
    : QWidget(parent)
    , m_patientId(patientId)
{
    setObjectName(u"MedicalTab"_s);
    // The gender the caller knows is set before any load, so the women's block can show at once; a
    // reply without a gender keeps it (see load()).
    m_record.gender = std::move(gender);
    // Published services and the session are looked up from the parent when there is one, else
    // from the tab itself.
    const QWidget *context = parent ? parent : this;
    m_api = published<HttpClient>(context);
    m_session = SessionView::of(context);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"medicalScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *form = new QWidget;
    form->setObjectName(u"medicalForm"_s);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    buildForm(column);
    scroll->setWidget(new FormWidth(form, formMaxWidth));
    // LoadStatus holds the scroll area and shows the loading or error panel over it; its retry
    // starts the load again.
    m_status = new LoadStatus(scroll, this);
    m_status->setObjectName(u"medicalStatus"_s);
    connect(m_status, &LoadStatus::retry, this, [this] { m_load.start(); });
    page->addWidget(m_status);

    // The session may be absent. When it is present, each change it reports retranslates the tab,
    // which also rebuilds every chip from the session's lookup lists.
    if (m_session)
        connect(m_session, &SessionView::changed, this, [this] { retranslate(); });
    // Texts and chips are set before the first load starts, so the form is complete while the
    // loading state shows.
    retranslate();
    showState();
    m_load.reloadOnDataChange(published<DataRefresh>(context), this);
    m_load.start();
}

MedicalTab::~MedicalTab() = default;

S MedicalTab::strings() const
{
    // The strings of the current session, which may be null.
    return stringsOf(m_session);
}

// Lays the form out top to bottom: the women's block, medications, allergies, lifestyle and health
// chips, notes, Save, then the medication check and a stretch.
void MedicalTab::buildForm(QVBoxLayout *column)
{
    QWidget *parent = column->parentWidget();
    m_womenBlock = new QWidget(parent);
    m_womenBlock->setObjectName(u"womenBlock"_s);
    m_womenLayout = new QVBoxLayout(m_womenBlock);
    m_womenLayout->setContentsMargins(0, 0, 0, 0);
    m_womenLayout->setSpacing(6);
    column->addWidget(m_womenBlock);
    // A pointer to the record's list, so one editor code serves both medications and allergies;
    // the keys name its texts in retranslate() and its object names.
    m_medications.list = &MedicalRecordState::medications;
    m_medications.labelKey = u"medications";
    m_medications.hintKey = u"addMedicationHint";
    m_medications.buttonKey = u"addMedication";
    buildItemEditor(m_medications, column);
    m_allergies.list = &MedicalRecordState::allergies;
    m_allergies.labelKey = u"allergies";
    m_allergies.hintKey = u"addAllergyHint";
    m_allergies.buttonKey = u"addAllergy";
    buildItemEditor(m_allergies, column);
    buildLookupSections(column);
    m_notes = new AppField(QString(), {.maxLines = 3}, parent);
    m_notes->setObjectName(u"notesField"_s);
    // Notes go into the record on each keystroke; there is no separate apply step.
    connect(m_notes, &AppField::textChanged, this, [this](const QString &text) {
        m_record.notes = text;
    });
    column->addWidget(m_notes);
    m_save = new GoldButton(QString(), parent);
    m_save->setObjectName(u"saveMedicalButton"_s);
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        startTask(save(), "medical history save");
    });
    column->addWidget(m_save);
    buildCheckBlock(column);
    column->addStretch(1);
}

// An input with an add button beside it. Both a click and Enter in the input run `onAdd`. The
// spinner is a hidden child of the button, which refreshBusy centres and shows while a health
// problem is being created.
MedicalTab::AddRow MedicalTab::buildAddRow(QVBoxLayout *column, std::function<void()> onAdd)
{
    QWidget *parent = column->parentWidget();
    AddRow row;
    row.input = new AppField(QString(), {}, parent);
    row.button = new QPushButton(parent);
    row.button->setMinimumSize(88, 48);
    row.button->setCursor(Qt::PointingHandCursor);
    row.button->setFont(AppFont::cairo(14, 700));
    row.button->setStyleSheet(u"QPushButton { background: #D4AF37; color: #06251C; border: none; "
                              u"border-radius: 12px; padding: 0 18px; }"
                              u"QPushButton:focus { border: 2px solid #8B6914; }"
                              u"QPushButton:disabled { background: rgba(212, 175, 55, 150); }"_s);
    row.spinner = new AppSpinner(18, 2.5, row.button);
    row.spinner->setColor(QColor::fromRgba(addButtonText));
    row.spinner->hide();
    connect(row.button, &QAbstractButton::clicked, this, onAdd);
    connect(row.input->lineEdit(), &QLineEdit::returnPressed, this, onAdd);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(row.input, 1);
    // Level with the 56 high field beside it.
    auto *buttonColumn = new QVBoxLayout;
    buttonColumn->setContentsMargins(0, 4, 0, 0);
    buttonColumn->addWidget(row.button);
    buttonColumn->addStretch(1);
    line->addLayout(buttonColumn);
    column->addLayout(line);
    return row;
}

void MedicalTab::buildItemEditor(ItemEditor &editor, QVBoxLayout *column)
{
    QWidget *parent = column->parentWidget();
    editor.label = sectionLabel(parent);
    column->addWidget(editor.label);
    editor.hint = mutedHint(parent);
    column->addWidget(editor.hint);
    // `editor` is one of the tab's own members, so the reference the lambda keeps lives as long as
    // the tab. Object names come from the label key, for example "medicationsInput",
    // "medicationsAdd" and "medicationsChips".
    editor.row = buildAddRow(column, [this, &editor] { addItem(editor); });
    editor.row.input->setObjectName(editor.labelKey.toString() + u"Input"_s);
    editor.row.button->setObjectName(editor.labelKey.toString() + u"Add"_s);
    auto *chips = new QWidget(parent);
    chips->setObjectName(editor.labelKey.toString() + u"Chips"_s);
    editor.chips = new FlowLayout(chips, 8, 8);
    editor.chips->setContentsMargins(0, 0, 0, 0);
    column->addWidget(chips);
}

// Lifestyle and health-problem chips. Only health problems have an add row, and it starts
// addHealthProblem, which may create a new type on the server.
void MedicalTab::buildLookupSections(QVBoxLayout *column)
{
    QWidget *parent = column->parentWidget();
    m_lifestyleLabel = sectionLabel(parent);
    column->addWidget(m_lifestyleLabel);
    auto *lifestyles = new QWidget(parent);
    lifestyles->setObjectName(u"lifestyleChips"_s);
    m_lifestyleChips = new FlowLayout(lifestyles, 8, 8);
    m_lifestyleChips->setContentsMargins(0, 0, 0, 0);
    column->addWidget(lifestyles);
    m_healthLabel = sectionLabel(parent);
    column->addWidget(m_healthLabel);
    auto *problems = new QWidget(parent);
    problems->setObjectName(u"healthChips"_s);
    m_healthChips = new FlowLayout(problems, 8, 8);
    m_healthChips->setContentsMargins(0, 0, 0, 0);
    column->addWidget(problems);
    m_healthHint = mutedHint(parent);
    column->addWidget(m_healthHint);
    m_healthRow = buildAddRow(column, [this] { startTask(addHealthProblem(), "health problem"); });
    m_healthRow.input->setObjectName(u"healthInput"_s);
    m_healthRow.button->setObjectName(u"healthAdd"_s);
}

// The medication check: Enter in the input and the button both start check(); the progress spinner
// and text stay hidden until a check is pending.
void MedicalTab::buildCheckBlock(QVBoxLayout *column)
{
    m_checkBlock = new QWidget(column->parentWidget());
    m_checkBlock->setObjectName(u"medicationCheck"_s);
    auto *layout = new QVBoxLayout(m_checkBlock);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(8);
    m_checkTitle = sectionLabel(m_checkBlock);
    layout->addWidget(m_checkTitle);
    m_checkHint = mutedHint(m_checkBlock);
    layout->addWidget(m_checkHint);
    m_checkInput = new AppField(QString(), {}, m_checkBlock);
    m_checkInput->setObjectName(u"checkInput"_s);
    connect(m_checkInput->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        startTask(check(), "medication check");
    });
    layout->addWidget(m_checkInput);
    m_checkProgress = new QWidget(m_checkBlock);
    m_checkProgress->setObjectName(u"checkProgress"_s);
    auto *progress = new QVBoxLayout(m_checkProgress);
    progress->addWidget(new AppSpinner(28, 3, m_checkProgress), 0, Qt::AlignHCenter);
    m_checkProgressText = mutedHint(m_checkProgress);
    m_checkProgressText->setAlignment(Qt::AlignHCenter);
    progress->addWidget(m_checkProgressText);
    m_checkProgress->hide();
    layout->addWidget(m_checkProgress);
    m_checkButton = new OutlineBtn(QString(), std::nullopt, m_checkBlock);
    m_checkButton->setObjectName(u"checkButton"_s);
    connect(m_checkButton, &QAbstractButton::clicked, this, [this] {
        startTask(check(), "medication check");
    });
    layout->addWidget(m_checkButton);
    column->addWidget(m_checkBlock);
}

// --- showing the state -----------------------------------------------------------------------

void MedicalTab::retranslate()
{
    const S s = strings();
    for (ItemEditor *editor : {&m_medications, &m_allergies}) {
        editor->label->setText(s(editor->labelKey));
        editor->hint->setText(s(u"listAddHint"));
        editor->row.input->setLabel(s(editor->hintKey));
        // The editors' buttons get their text here. The health-problem button gets its text in
        // refreshBusy instead, since it goes blank while the spinner shows.
        editor->row.button->setText(s(u"addItem"));
        editor->row.button->setToolTip(s(editor->buttonKey));
        editor->row.button->setAccessibleName(s(editor->buttonKey));
    }
    m_lifestyleLabel->setText(s(u"lifestyle"));
    m_healthLabel->setText(s(u"health"));
    m_healthHint->setText(s(u"listAddHint"));
    m_healthRow.input->setLabel(s(u"addHealthHint"));
    m_healthRow.button->setToolTip(s(u"addHealthProblem"));
    m_healthRow.button->setAccessibleName(s(u"addHealthProblem"));
    m_notes->setLabel(s(u"notes"));
    m_save->setText(s(u"save"));
    m_save->setAccessibleName(s(u"save"));
    m_save->setIcon(glyphIcon(PatientGlyph::save, AppTheme::current().scheme.onPrimary, 20));
    retranslateCheckBlock(s);
    m_status->setRetryLabel(s(u"retry"));
    rebuild();
    refreshBusy();
}

void MedicalTab::retranslateCheckBlock(const S &s)
{
    m_checkTitle->setText(s(u"aiTitle"));
    m_checkHint->setText(s(u"aiHint"));
    m_checkInput->setLabel(s(u"checkMed"));
    m_checkProgressText->setText(s(u"aiSearching"));
    m_checkButton->setText(s(u"checkMed"));
    m_checkButton->setAccessibleName(s(u"checkMed"));
    m_checkButton->setIcon(glyphIcon(robotGlyph, QColor::fromRgba(AppPalette::darkGold), 20));
}

// Mirrors the three busy flags. The 18 px spinner is centred on the button's current size: an 88
// by 48 button puts it at (35, 15).
void MedicalTab::refreshBusy()
{
    m_save->setBusy(m_saving);
    const bool adding = m_addingHealthProblem;
    m_healthRow.input->setEnabled(!adding);
    m_healthRow.button->setEnabled(!adding);
    m_healthRow.button->setText(adding ? QString() : strings()(u"addItem"));
    m_healthRow.spinner->setVisible(adding);
    m_healthRow.spinner->move((m_healthRow.button->width() - 18) / 2,
                              (m_healthRow.button->height() - 18) / 2);
    m_checkProgress->setVisible(m_checking);
}

void MedicalTab::showState()
{
    std::optional<QString> error;
    // A load error becomes the panel's message; without one the panel shows only the loading
    // state.
    if (m_load.error())
        error = appErrorMessage(*m_load.error());
    m_status->setState(m_load.isLoading(), error, false);
}

void MedicalTab::rebuild()
{
    rebuildWomenBlock();
    rebuildItemChips(m_medications);
    rebuildItemChips(m_allergies);
    // Without a session both lookup lists are empty, and so are their chip rows.
    const QList<LookupItem> lifestyles = m_session ? m_session->lifestyleTypes()
                                                   : QList<LookupItem>();
    rebuildLookupChips(m_lifestyleChips, lifestyles, true);
    const QList<LookupItem> problems = m_session ? m_session->healthProblemTypes()
                                                 : QList<LookupItem>();
    rebuildLookupChips(m_healthChips, problems, false);
    // The check block shows when there is no session or when the session reports ai_enabled on.
    m_checkBlock->setVisible(!m_session || m_session->serviceOn(u"ai_enabled"));
}

// A heading and a row of chips, with the chips moved into the row; the row is added below whatever
// the block already holds.
void MedicalTab::addWomenRow(const QString &label, const QList<AppChip *> &chips)
{
    auto *heading = sectionLabel(m_womenBlock);
    heading->setText(label);
    m_womenLayout->addWidget(heading);
    auto *row = new QWidget(m_womenBlock);
    auto *flow = new FlowLayout(row, 8, 8);
    flow->setContentsMargins(0, 0, 0, 6);
    for (AppChip *chip : chips) {
        chip->setParent(row);
        flow->addWidget(chip);
    }
    m_womenLayout->addWidget(row);
}

// Rows appear in steps. Marital status is always shown; maternity only when married; months only
// when pregnant. Married and pregnant gives three rows, the last with nine chips named month_1 to
// month_9.
void MedicalTab::rebuildWomenBlock()
{
    clearLayout(m_womenLayout);
    // The block hides, empty, for anyone showFemaleFields() rejects; the answers themselves stay
    // in the record.
    m_womenBlock->setVisible(m_record.showFemaleFields());
    if (!m_record.showFemaleFields())
        return;
    const S s = strings();
    // Each tap changes the answers and builds the block again; the tapped chip goes with it, so
    // the rebuild runs from the event loop.
    const auto later = [this](std::function<void()> change) {
        // The record's tap rule runs first, so the queued rebuild draws the selection it chose.
        return [this, change = std::move(change)] {
            change();
            QMetaObject::invokeMethod(
                this, [this] { rebuildWomenBlock(); }, Qt::QueuedConnection);
        };
    };
    // The string key doubles as the chip's object name, and `tap` is the record's tap method for
    // that chip.
    const auto chip = [&](QStringView key, bool selected, void (MedicalRecordState::*tap)()) {
        return choiceChip(s(key),
                          key.toString(),
                          selected,
                          later([this, tap] { (m_record.*tap)(); }),
                          m_womenBlock);
    };
    const MedicalRecordState &r = m_record;
    addWomenRow(s(u"maritalStatus"),
                {chip(u"singleFemale", r.maritalStatus == u"single", &MedicalRecordState::tapSingle),
                 chip(u"marriedFemale",
                      r.maritalStatus == u"married",
                      &MedicalRecordState::tapMarried)});
    // Marital status is not "married": only the first row is shown.
    if (r.maritalStatus != u"married")
        return;
    addWomenRow(s(u"maternityStatus"),
                {chip(u"pregnant",
                      r.maternityStatus == u"pregnant",
                      &MedicalRecordState::tapPregnant),
                 chip(u"breastfeeding",
                      r.maternityStatus == u"breastfeeding",
                      &MedicalRecordState::tapBreastfeeding)});
    // Not pregnant: the month row is left out.
    if (r.maternityStatus != u"pregnant")
        return;
    QList<AppChip *> months;
    // Labels are the localised "pregnancyMonthN" text, a space and the number, for example "… 3".
    for (int month = 1; month <= 9; ++month)
        months.append(choiceChip(s(u"pregnancyMonthN") + u' ' + QString::number(month),
                                 u"month_"_s + QString::number(month),
                                 r.pregnancyMonth == month,
                                 later([this, month] { m_record.tapMonth(month); }),
                                 m_womenBlock));
    addWomenRow(s(u"pregnancyMonth"), months);
}

// Removable chips, one per item; the row hides while the list is empty.
void MedicalTab::rebuildItemChips(ItemEditor &editor)
{
    clearLayout(editor.chips);
    QWidget *row = editor.chips->parentWidget();
    const QStringList &items = m_record.*editor.list;
    row->setVisible(!items.isEmpty());
    for (const QString &item : items) {
        auto *chip = new AppChip(item, AppChip::Kind::Removable, row);
        chip->setObjectName(u"itemChip"_s);
        chip->setAccessibleName(item);
        connect(chip, &AppChip::removeRequested, this, [this, &editor, item] {
            (m_record.*editor.list).removeOne(item);
            QMetaObject::invokeMethod(
                this, [this, &editor] { rebuildItemChips(editor); }, Qt::QueuedConnection);
        });
        editor.chips->addWidget(chip);
    }
}

// Checkable chips of the lookup types; each click toggles the id in the record, and the chip
// changes its own check state, so no rebuild is needed.
void MedicalTab::rebuildLookupChips(FlowLayout *chips,
                                    const QList<LookupItem> &types,
                                    bool lifestyles)
{
    clearLayout(chips);
    QWidget *row = chips->parentWidget();
    const bool isAr = strings().isAr();
    QList<qint64> &ids = lifestyles ? m_record.lifestyleIds : m_record.healthProblemIds;
    for (const LookupItem &type : types) {
        // Maternity lifestyles get no chip, but their ids stay in lifestyleIds, so a save still
        // sends them.
        if (lifestyles && MedicalRecord::isMaternityLifestyle(type))
            continue;
        auto *chip = new AppChip(type.label(isAr), AppChip::Kind::Filter, row);
        chip->setObjectName((lifestyles ? u"lifestyle_"_s : u"health_"_s)
                            + QString::number(type.id));
        chip->setAccessibleName(type.label(isAr));
        chip->setCheckable(true);
        chip->setChecked(ids.contains(type.id));
        // `ids` refers to a member of m_record, which stays at the same address when the record is
        // assigned anew.
        connect(chip, &QAbstractButton::clicked, this, [&ids, id = type.id] {
            MedicalRecord::toggle(ids, id);
        });
        chips->addWidget(chip);
    }
}

// --- loading, editing and saving -------------------------------------------------------------

QCoro::Task<> MedicalTab::load(bool /*silent*/)
{
    // Only the first load shows the spinner; later ones (a retry, a data change) replace the
    // form in place.
    const PageLoad::Ticket ticket = m_load.begin(!m_base);
    // Together with isNewest below, drops the reply when the tab is gone or a later load has begun
    // meanwhile.
    const OwnerGuard guard(this);
    Fetched<MedicalRecordState> loaded = co_await fetch(m_api,
                                                        u"/patients/"_s
                                                            + QString::number(m_patientId)
                                                            + u"/medical-record"_s,
                                                        {},
                                                        &MedicalRecordState::fromReply);
    if (!guard || !m_load.isNewest(ticket))
        co_return;
    if (loaded.value) {
        // Without a gender of its own the record keeps the one the file gave.
        if (!loaded.value->gender)
            loaded.value->gender = m_record.gender;
        // With a base, the parts edited since the base keep the user's values and the rest take
        // the server's; the first load simply takes the reply.
        m_record = m_base ? MedicalRecordState::merged(*m_base, m_record, *loaded.value)
                          : *loaded.value;
        // Compared first, so a field that already shows the text is left untouched.
        if (m_notes->text() != m_record.notes)
            m_notes->setText(m_record.notes);
    }
    // A failure shows the panel, also over a form that was shown; its edits wait for the retry.
    m_load.take(std::move(loaded), m_base);
    // Chips and the women's block are redrawn from the record, or from the unchanged record after
    // a failure.
    rebuild();
    showState();
    Q_EMIT loadFinished();
}

void MedicalTab::addItem(ItemEditor &editor)
{
    // Blank input and case-insensitive repeats add nothing, yet the input is cleared either way: "
    // Aspirin " with "aspirin" listed just empties the field.
    MedicalRecord::addItem(m_record.*editor.list, editor.row.input->text());
    editor.row.input->setText(QString());
    rebuildItemChips(editor);
}

QCoro::Task<> MedicalTab::addHealthProblem()
{
    // Read once before any await, so later typing does not change what is posted.
    const QString input = m_healthRow.input->text().trimmed();
    if (input.isEmpty() || m_addingHealthProblem)
        co_return;
    // Kept as a QPointer so its presence can be checked after the await, when the session may be
    // gone.
    const QPointer<SessionView> session = m_session;
    const QList<LookupItem> known = session ? session->healthProblemTypes() : QList<LookupItem>();
    // A name the session already knows, in Arabic or English, is selected locally and needs no
    // POST.
    if (const auto found = MedicalRecord::findHealthProblem(known, input)) {
        MedicalRecord::select(m_record.healthProblemIds, found->id);
        m_healthRow.input->setText(QString());
        rebuild();
        Q_EMIT healthProblemAdded();
        co_return;
    }
    // Disables the row and shows the spinner; Enter or a second click meanwhile returns at the
    // check above.
    m_addingHealthProblem = true;
    refreshBusy();
    const OwnerGuard guard(this);
    // A named body: g++ 12 mishandles braced temporaries inside a co_await expression.
    const QJsonObject body{{u"name_ar"_s, input}};
    Write write = Write::post(u"/health-problem-types"_s, body);
    Submitted sent = co_await submit(m_api, std::move(write));
    std::optional<LookupItem> created;
    // A write that succeeded but whose reply is no type is reported as an unexpected reply.
    if (sent.saved()) {
        created = createdType(*sent.reply);
        if (!created)
            sent.failure = unexpectedReply();
    }
    // The type exists on the server now, whether or not this tab is still shown.
    if (created && session)
        session->upsertHealthType(*created);
    if (!guard)
        co_return;
    if (created) {
        MedicalRecord::select(m_record.healthProblemIds, created->id);
        m_healthRow.input->setText(QString());
    } else {
        reportWrite(this, sent, strings());
    }
    // Cleared only on this path; when the tab is gone it returns above without touching it.
    m_addingHealthProblem = false;
    rebuild();
    refreshBusy();
    Q_EMIT healthProblemAdded();
}

QCoro::Task<> MedicalTab::save()
{
    if (m_saving)
        co_return;
    const S s = strings();
    // The save is refused with a warning; saveFinished is emitted on this path too.
    if (m_record.lacksPregnancyMonth()) {
        showAppFlash(this, s(u"pregnancyMonthRequired"), FlashKind::Warning);
        Q_EMIT saveFinished();
        co_return;
    }
    m_saving = true;
    refreshBusy();
    // A copy taken before the await. Edits made while the save runs are not in it, so they still
    // count as changes against the new base.
    const MedicalRecordState sending = m_record;
    const QJsonObject body = sending.saveBody();
    const OwnerGuard guard(this);
    Write write = Write::put(u"/patients/"_s + QString::number(m_patientId) + u"/medical-record"_s,
                             body);
    const Submitted sent = co_await submit(m_api, std::move(write));
    if (!guard)
        co_return;
    // A record sent twice is the same record, so Save comes back even when no answer came.
    if (reportWrite(this, sent, s) == WriteResult::Saved) {
        // What was sent is what the server holds now: the reload the write brings shows what
        // the dentist changes after this, and the server's copy of the rest.
        m_base = sending;
        // Only a saved write moves the base; a failed one leaves the old base, so every unsaved
        // change keeps its place in the next merge.
        showAppSuccess(this, s(u"save"));
    }
    m_saving = false;
    refreshBusy();
    Q_EMIT saveFinished();
}

QCoro::Task<> MedicalTab::check()
{
    // An empty name, or a check already pending, starts nothing.
    const QString medication = m_checkInput->text().trimmed();
    if (medication.isEmpty() || m_checking)
        co_return;
    const S s = strings();
    m_checking = true;
    refreshBusy();
    const OwnerGuard guard(this);
    const QJsonObject body{{u"medication"_s, medication}};
    Write write = Write::post(u"/patients/"_s + QString::number(m_patientId)
                                  + u"/check-medication"_s,
                              body);
    Submitted sent = co_await submit(m_api, std::move(write));
    if (!guard)
        co_return;
    // A saved write whose reply is not a map counts as a failure, so the alert only ever gets a
    // map.
    if (sent.saved() && !sent.reply->isObject())
        sent.failure = unexpectedReply();
    if (sent.saved()) {
        // The check stays busy until the alert closes, so no second check starts while it is open.
        // The guard is tested again because the tab may be deleted while the dialog waits.
        co_await showMedicationAlert(this, sent.reply->toObject(), s);
        if (!guard)
            co_return;
    } else {
        // A check changes nothing on the server: its failure is told as it is.
        showAppFlash(this, *sent.failure);
    }
    m_checking = false;
    refreshBusy();
    Q_EMIT checkFinished();
}
