/*
 * Shows the clinics from GET /clinics as tappable cards in a scrolling column, with the session's
 * current clinic marked by a check glyph and a badge. load() stores the parsed list in m_clinics
 * and calls rebuildCards(), which replaces every card; a session change also calls rebuildCards(),
 * so the mark moves without a new request. A tap hands that card's clinic to the session through
 * switchTo(), and the title bar's add button runs add(), which asks for a name, posts it,
 * refreshes the session's user and reloads. Every coroutine holds an OwnerGuard and checks it
 * after each await, so nothing touches the screen once it is gone.
 */
#include "features/more/clinics_screen.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/start_task.h"
#include "core/l10n/app_strings.h"
#include "core/models/model_format_error.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_title_bar.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/session_view.h"
#include "core/widgets/soft_card.h"
#include "core/widgets/status_badge.h"
#include "features/more/more_requests.h"
#include "features/more/more_widgets_p.h"

#include "lookup/lookup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ClinicsScreen::ClinicsScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"ClinicsScreen"_s);
    // Found through the lookup above the parent; when it is null, load() and add() return at once.
    m_api = published<ApiClient>(parent);
    m_session = SessionView::of(parent);
    // The string table in the session's language, read once for the title and the add button.
    const S s(SessionView::isArOf(this));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // Shown inside the shell as well: it carries the add button.
    m_bar = new PageTitleBar(s(u"clinics"), this);
    m_add = m_bar->addAction(glyphIcon(MoreWidgets::plusGlyph,
                                       AppTheme::current().appBar.foreground,
                                       18),
                             s(u"addClinic"),
                             u"addClinicButton"_s);
    connect(m_add, &QToolButton::clicked, this, [this] { startTask(add(), "clinics screen add"); });
    page->addWidget(m_bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"clinicsScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setObjectName(u"clinicsList"_s);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(16, 12, 16, 28);
    m_rows->setSpacing(10);
    // The stretch stays last and keeps the cards at the top: rebuildCards() inserts every card in
    // front of it.
    m_rows->addStretch(1);
    scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    page->addWidget(scroll, 1);

    // Each change of the shared counter calls onDataChanged().
    listenForDataChanges(published<DataRefresh>(parent), this);
    // The current clinic's mark follows the session (a switch made elsewhere).
    if (m_session)
        connect(m_session, &SessionView::changed, this, &ClinicsScreen::rebuildCards);
    startTask(load(), "clinics screen load");
}

ClinicsScreen::~ClinicsScreen() = default;

void ClinicsScreen::onDataChanged()
{
    // A quiet reload: the cards stay until the reply arrives and replaces them.
    startTask(load(), "clinics screen load");
}

QList<QWidget *> ClinicsScreen::cards() const
{
    // Only direct children still named "clinicCard" count; rebuildCards() clears the name of each
    // card it drops, so a card waiting for deleteLater is never returned.
    return m_list->findChildren<QWidget *>(u"clinicCard"_s, Qt::FindDirectChildrenOnly);
}

QCoro::Task<> ClinicsScreen::load()
{
    const OwnerGuard guard(this);
    if (!m_api)
        co_return;
    // The request goes through a plain pointer taken while m_api is known to be set.
    ApiClient *api = m_api;
    try {
        const QJsonValue reply = co_await api->get(u"/clinics"_s);
        if (!guard)
            co_return;
        m_clinics = MoreRequests::readClinics(reply);
        // Only a good reply replaces the list; after either caught error, m_clinics and the cards
        // stay as they were.
        rebuildCards();
    } catch (const ApiException &error) {
        if (guard)
            showAppFlash(this, error);
    } catch (const ModelFormatError &error) {
        if (guard)
            showAppFlash(this, error);
    }
    // Emitted after success and after either caught error, but only while the screen exists; any
    // other exception leaves the coroutine before this.
    if (guard)
        Q_EMIT loadFinished();
}

void ClinicsScreen::rebuildCards()
{
    // Later, not now: a rebuild can come from within a card's own tap.
    for (QWidget *card : cards()) {
        // Clearing the name takes the card out of cards() at once, although it is only deleted
        // later.
        card->setObjectName(QString());
        card->hide();
        card->deleteLater();
    }
    // With no session, or no current clinic, currentId is empty, and comparing it with any id is
    // false, so no card is marked.
    const std::optional<Clinic> currentClinic = m_session ? m_session->currentClinic()
                                                          : std::nullopt;
    const std::optional<qint64> currentId = currentClinic ? std::optional(currentClinic->id)
                                                          : std::nullopt;
    int row = 0;
    for (const Clinic &clinic : std::as_const(m_clinics))
        m_rows->insertWidget(row++, clinicCard(clinic, currentId == clinic.id));
}

QWidget *ClinicsScreen::clinicCard(const Clinic &clinic, bool current)
{
    const S s(SessionView::isArOf(this));
    auto *card = new SoftCard(m_list);
    card->setObjectName(u"clinicCard"_s);
    card->setTappable(true);
    card->setAccessibleName(clinic.name);
    // The id and the current flag stay readable on the card as dynamic properties.
    card->setProperty("clinicId", clinic.id);
    card->setProperty("current", current);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    const Glyph glyph = current ? MoreWidgets::checkCircleGlyph : MoreWidgets::hospitalGlyph;
    row->addWidget(glyphLabel(glyph, QColor::fromRgba(AppPalette::gold), 22, card),
                   0,
                   Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    ParagraphLabel *name = MoreWidgets::serverText(clinic.name, 15, 700, TextRole::Heading, card);
    name->setObjectName(u"clinicName"_s);
    texts->addWidget(name);
    // Empty without an address, so every card keeps its two lines.
    const QString where = clinic.address.value_or(QString());
    // A single space keeps an empty address line at its full height.
    ParagraphLabel *address = MoreWidgets::serverText(where.isEmpty() ? u" "_s : where,
                                                      13,
                                                      400,
                                                      TextRole::Muted,
                                                      card);
    address->setObjectName(u"clinicAddress"_s);
    texts->addWidget(address);
    row->addLayout(texts, 1);
    if (current) {
        auto *badge = new StatusBadge(s(u"switchClinic"), u"completed"_s, card);
        badge->setObjectName(u"currentClinicBadge"_s);
        row->addWidget(badge, 0, Qt::AlignVCenter);
    }
    card->contentLayout()->addLayout(row);
    // The clinic is captured by value, so the tap still works after a reload has replaced
    // m_clinics.
    connect(card, &SoftCard::tapped, this, [this, clinic] {
        startTask(switchTo(clinic), "clinics screen switchTo");
    });
    return card;
}

QCoro::Task<> ClinicsScreen::switchTo(Clinic clinic)
{
    // Also the current clinic: switching to it again reloads every page that listens.
    if (m_session)
        co_await m_session->switchClinic(std::move(clinic));
}

QCoro::Task<std::optional<QString>> ClinicsScreen::askName()
{
    const S s(SessionView::isArOf(this));
    ModalOptions options;
    // A tap outside the dialog closes it as a cancel.
    options.outsideTap = OutsideTap::Cancel;
    options.maxWidth = 440;
    auto *dialog = new ModalDialog(this, options);
    dialog->setObjectName(u"addClinicDialog"_s);
    dialog->setTitle(s(u"addClinic"));
    auto *name = new AppField(s(u"clinicName"), {}, dialog);
    name->setObjectName(u"clinicNameField"_s);
    dialog->contentLayout()->addWidget(name);
    dialog->addCancelButton(s(u"cancel"))->setObjectName(u"addClinicCancel"_s);
    auto *save = dialog->addActionButton(new DialogSaveButton(s(u"save")));
    save->setObjectName(u"addClinicSave"_s);
    connect(save, &QAbstractButton::clicked, dialog, &ModalDialog::accept);
    if (QLineEdit *line = name->lineEdit())
        connect(line, &QLineEdit::returnPressed, dialog, &ModalDialog::accept);
    // Read before the dialog deletes itself after closing.
    QString typed;
    // The lambda writes into this coroutine's frame, which stays alive until exec() returns below.
    connect(dialog, &ModalDialog::accepted, dialog, [&typed, name] { typed = name->text(); });
    const int result = co_await dialog->exec();
    // Cancel and an outside tap both give nothing; an accepted empty field gives an empty string.
    if (result != ModalDialog::Accepted)
        co_return std::nullopt;
    co_return typed;
}

QCoro::Task<> ClinicsScreen::add()
{
    const OwnerGuard guard(this);
    const std::optional<QString> name = co_await askName();
    // The screen may have gone while the dialog was open.
    if (!guard || !name)
        co_return;
    if (!m_api || !m_session)
        co_return;
    ApiClient *api = m_api;
    SessionView *session = m_session;
    // The name goes exactly as typed; the server judges it.
    JsonBody body;
    body.add(u"name"_s, *name);
    try {
        co_await api->postBody(u"/clinics"_s, std::move(body));
        if (!guard)
            co_return;
        // The session learns of the new clinic before the list is read again.
        co_await session->refreshMe();
        if (!guard)
            co_return;
    } catch (const ApiException &error) {
        // The dialog has closed already: the refusal shows as a flash and the list stays.
        if (guard)
            showAppFlash(this, error);
        co_return;
    } catch (const ModelFormatError &error) {
        if (guard)
            showAppFlash(this, error);
        co_return;
    }
    // Outside the try block, since load() reports its own errors.
    co_await load();
}
