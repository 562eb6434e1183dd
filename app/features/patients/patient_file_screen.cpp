/*
 * Shows one patient's file: a header with the name, edit and menu buttons, a bar of five FileTabs,
 * and a QStackedWidget of tab slots wrapped in a LoadStatus. m_load (a PageLoad) runs load(),
 * which fetches the record into m_patient, hands it to the shared PatientFileContext and then
 * calls refreshBody. Once a record is present and no load is running, refreshBody builds one empty
 * slot per tab. openTabPage fills a slot the first time its tab is selected. A load with the
 * spinner drops every page first, while a silent load keeps them and signals patientChanged
 * instead. Deletion goes from the menu through confirmDeletePatient and deleteUnderProgress, then
 * leaves the page.
 */
#include "features/patients/patient_file_screen.h"

#include "core/api/start_task.h"
#include "core/models/model_format_error.h"
#include "core/network/http_client.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/record_deletion.h"
#include "core/widgets/session_view.h"
#include "core/widgets/state_blocks.h"
#include "data/server_reads.h"
#include "features/common/patient_file_context.h"
#include "features/common/patient_glyphs.h"
#include "features/common/patient_page_parts.h"
#include "features/common/shell_layout.h"
#include "features/patients/patient_delete_confirm.h"
#include "features/patients/patient_file_tabs.h"

#include "lookup/lookup.h"
#include "router/router.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <functional>

using namespace Qt::StringLiterals;
using namespace PatientPageParts;

namespace PatientFileParts {

// One tab of the bar: an icon (or a tinted picture) 4 above its label; at least 68 by 54. The
// selected one is dark gold with a gold line under its label.
class FileTab final : public QAbstractButton
{
public:
    // Checkable and auto-exclusive: the tabs share the row widget as parent, so checking one
    // unchecks the checked sibling.
    FileTab(QString labelKey, std::optional<Glyph> symbol, QString picture, QWidget *parent)
        : QAbstractButton(parent)
        , m_labelKey(std::move(labelKey))
        , m_symbol(symbol)
        , m_picture(std::move(picture))
    {
        setCheckable(true);
        setAutoExclusive(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(AppFont::cairo(11, 700));
    }

    const QString &labelKey() const { return m_labelKey; }

    QSize sizeHint() const override
    {
        const int labelWidth = fontMetrics().horizontalAdvance(text());
        // A tab is at least 68 wide and otherwise its label plus 24. A 50-pixel label gives 74; a
        // 30-pixel label gives 68.
        return {qMax(68, labelWidth + 24), 54};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Dark gold reads poorly on the dark theme's green: the selected tab is gold there.
        const QRgb selected = AppColors::isDark(this) ? AppPalette::gold : AppPalette::darkGold;
        const QColor color = isChecked() ? QColor::fromRgba(selected) : AppColors::fgMuted(this);
        if (hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppPalette::withOpacity(AppPalette::gold, 0.16));
            // The focus mark is a faint gold rounded rect inset 2 at the sides and 4 at the top
            // and bottom.
            p.drawRoundedRect(rect().adjusted(2, 4, -2, -4), 10, 10);
        }
        // Every icon sits in a slot of 16, so the labels of all tabs share one line.
        constexpr int slot = 16;
        const int iconSize = m_symbol ? 13 : slot;
        const QFontMetrics metrics(font());
        const int labelHeight = metrics.height();
        // Centres the block of slot, 4-pixel gap and label vertically. With a height of 54 and a
        // label height of 17, top is (54 - 16 - 4 - 17) / 2 = 8.
        const int top = (height() - slot - 4 - labelHeight) / 2;
        const QRect slotRect((width() - slot) / 2, top, slot, slot);
        // QRect::center() of a 16 slot lies 7 in from its left. A 13 glyph therefore starts 2 in
        // (7 - 6 + 1), and a 16 picture starts at the slot's edge (7 - 8 + 1).
        const QRect iconRect(slotRect.center().x() - iconSize / 2 + 1,
                             slotRect.center().y() - iconSize / 2 + 1,
                             iconSize,
                             iconSize);
        if (m_symbol) {
            PatientGlyph::symbolIcon(*m_symbol, color, iconSize).paint(&p, iconRect);
        } else {
            // Pictures are rendered at the widget's device pixel ratio and tinted with the same
            // colour as the label.
            const QPixmap picture = renderSvgAsset(m_picture,
                                                   QSize(iconSize, iconSize),
                                                   devicePixelRatioF(),
                                                   color);
            p.drawPixmap(iconRect, picture);
        }
        // bottom() of the slot is top + 15, so the label starts 20 below top: the 16 slot plus the
        // gap of 4.
        const QRect labelRect(0, slotRect.bottom() + 5, width(), labelHeight);
        p.setFont(font());
        p.setPen(color);
        p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text());
        if (isChecked()) {
            // The underline is 8 wider than the label text but never wider than the tab, and sits
            // 2.4 high on the tab's bottom edge.
            const int labelWidth = qMin(width(), metrics.horizontalAdvance(text()) + 8);
            const QRectF line((width() - labelWidth) / 2.0, height() - 2.4, labelWidth, 2.4);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(AppPalette::gold));
            p.drawRoundedRect(line, 1.2, 1.2);
        }
    }

private:
    QString m_labelKey;
    std::optional<Glyph> m_symbol;
    QString m_picture;
};

// The bar of the five tabs: 58 high, centred, scrolling sideways when the window is too narrow
// for it, over a light grey line. Left and Right move between the tabs.
class TabBar final : public QWidget
{
public:
    // The tabs sit in a row inside a frameless scroll area, and stretches on both sides of the row
    // keep them centred when there is room.
    explicit TabBar(std::function<void(int)> onSelected, QWidget *parent)
        : QWidget(parent)
        , m_onSelected(std::move(onSelected))
    {
        setObjectName(u"patientFileTabs"_s);
        setFixedHeight(58);
        auto *outer = new QHBoxLayout(this);
        // The bottom margin of 1 leaves the grey line from paintEvent uncovered by the scroll
        // area.
        outer->setContentsMargins(0, 0, 0, 1);
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->viewport()->setAutoFillBackground(false);
        auto *row = new QWidget;
        row->setAutoFillBackground(false);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 2, 8, 0);
        layout->setSpacing(4);
        layout->addStretch(1);
        struct Spec
        {
            QStringView key;
            std::optional<Glyph> symbol;
            QStringView picture;
        };
        // The entries follow the Tab enum order. Each key is both the label's string key and the
        // suffix of the tab's object name. A tab with a glyph has an empty picture path, and a tab
        // without one has a path.
        const std::array<Spec, PatientFileScreen::TabCount> specs = {{
            {u"treatments", PatientGlyph::tooth, u""},
            {u"appointments", std::nullopt, u"assets/svg/calendar.svg"},
            {u"billing", std::nullopt, u"assets/svg/accounting.svg"},
            {u"lab", PatientGlyph::flask, u""},
            {u"medical", std::nullopt, u"assets/svg/medical-receipt.svg"},
        }};
        for (int index = 0; index < int(specs.size()); ++index) {
            auto *tab = new FileTab(specs[index].key.toString(),
                                    specs[index].symbol,
                                    specs[index].picture.toString(),
                                    row);
            tab->setObjectName(u"tab_"_s + specs[index].key.toString());
            layout->addWidget(tab);
            m_tabs.append(tab);
            // Reacts only to the tab that becomes checked; the unchecked one's toggled(false) is
            // ignored.
            connect(tab, &QAbstractButton::toggled, this, [this, index](bool on) {
                if (on && m_onSelected)
                    m_onSelected(index);
            });
        }
        layout->addStretch(1);
        scroll->setWidget(row);
        outer->addWidget(scroll);
        // Checking the first tab emits toggled at once, so m_onSelected(0) already runs during
        // construction.
        m_tabs.first()->setChecked(true);
    }

    int current() const
    {
        for (int index = 0; index < m_tabs.size(); ++index) {
            if (m_tabs.at(index)->isChecked())
                return index;
        }
        // Falls back to the first tab when none is checked.
        return 0;
    }
    void select(int index)
    {
        // Out-of-range indexes are ignored and leave the selection as it is.
        if (index >= 0 && index < m_tabs.size())
            m_tabs.at(index)->setChecked(true);
    }
    void retranslate(const S &s)
    {
        for (FileTab *tab : std::as_const(m_tabs)) {
            tab->setText(s(tab->labelKey()));
            tab->setAccessibleName(tab->text());
            // The size hint depends on the label, so the layout must be told after the text
            // changes.
            tab->updateGeometry();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(AppPalette::lightLine));
    }

private:
    std::function<void(int)> m_onSelected;
    QList<FileTab *> m_tabs;
};

} // namespace PatientFileParts

namespace {

// The record of a reply: a JSON object, else a format failure.
QJsonObject readRecord(const QJsonValue &reply)
{
    // Used as the reader passed to fetch: any reply that is not an object throws ModelFormatError.
    if (!reply.isObject())
        throw ModelFormatError(u"patient: the record is not an object"_s);
    return reply.toObject();
}

std::optional<QString> genderOf(const QJsonObject &record)
{
    const QJsonValue gender = record.value(u"gender");
    // A missing or null gender gives no value. A number or bool becomes its text through QVariant,
    // so 1 gives "1".
    if (gender.isUndefined() || gender.isNull())
        return std::nullopt;
    return gender.isString() ? gender.toString() : gender.toVariant().toString();
}

} // namespace

// --- the page --------------------------------------------------------------------------------

PatientFileScreen::PatientFileScreen(qint64 patientId, QWidget *parent)
    : QWidget(parent)
    , m_patientId(patientId)
{
    setObjectName(u"PatientFileScreen"_s);
    setProperty("patientId", m_patientId);
    // Lookups go through the parent when there is one, because a widget not yet parented cannot
    // reach anything published above it.
    const QWidget *context = parent ? parent : this;
    m_api = published<HttpClient>(context);
    m_session = SessionView::of(context);
    // The context's reload callback runs a load with the spinner, the way the tabs ask for one
    // after a change of their own.
    m_context = new PatientFileContext(
        m_patientId, [this] { reload(); }, this);
    // Forwards this page's signal, so the context-based tabs learn of a record replaced by a
    // silent load.
    connect(this,
            &PatientFileScreen::patientChanged,
            m_context,
            &PatientFileContext::patientChanged);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    buildHeader();
    page->addWidget(m_header);
    m_tabBar = new PatientFileParts::TabBar(
        [this](int index) {
            // m_pages is still null when the bar checks its first tab in its constructor, so that
            // first call does nothing. Before the slots exist, count() is 0 and a selection only
            // moves the bar; buildTabPages later opens whichever tab is current.
            if (m_pages && index < m_pages->count()) {
                // The page is built before the stack switches to its slot, so the slot is never
                // shown empty.
                openTabPage(index);
                m_pages->setCurrentIndex(index);
            }
        },
        this);
    page->addWidget(m_tabBar);

    m_pages = new QStackedWidget;
    m_pages->setObjectName(u"patientFilePages"_s);
    // LoadStatus wraps the stack and shows a spinner, an error or the empty message in its place,
    // as set by refreshBody.
    m_status = new LoadStatus(m_pages, this);
    m_status->setObjectName(u"patientFileStatus"_s);
    connect(m_status, &LoadStatus::retry, this, [this] { m_load.start(); });
    page->addWidget(m_status, 1);

    // Without a session the labels stay in the language of the first retranslate below.
    if (m_session)
        connect(m_session, &SessionView::changed, this, [this] { retranslate(); });
    retranslate();
    // Registers this page's load with the published DataRefresh before the first load is started.
    m_load.reloadOnDataChange(published<DataRefresh>(context), this);
    m_load.start();
}

PatientFileScreen::~PatientFileScreen() = default;

S PatientFileScreen::strings() const
{
    return stringsOf(m_session);
}

int PatientFileScreen::currentTab() const
{
    return m_tabBar->current();
}

void PatientFileScreen::setCurrentTab(int index)
{
    m_tabBar->select(index);
}

QWidget *PatientFileScreen::tabPage(int index) const
{
    // m_pages holds either no slots (before the record arrives, or after a drop) or TabCount of
    // them, so the bound check also yields null while the tabs are not shown. A QPointer slot is
    // null until its tab is opened.
    if (index < 0 || index >= m_pages->count())
        return nullptr;
    return m_tabPages.at(size_t(index));
}

void PatientFileScreen::reload()
{
    m_load.start();
}

void PatientFileScreen::buildHeader()
{
    m_header = new QWidget(this);
    m_header->setObjectName(u"patientFileHeader"_s);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(8, 6, 8, 0);
    row->setSpacing(4);
    // In the shell the page is left with Esc or the shell's own navigation.
    if (!ShellLayout::inShellOf(parentWidget() ? parentWidget() : this)) {
        m_back = iconButton(u"backButton"_s, QIcon(), QString(), m_header);
        connect(m_back, &QAbstractButton::clicked, this, [this] { leave(); });
        row->addWidget(m_back);
    }
    m_title = new QLabel(m_header);
    m_title->setObjectName(u"patientFileTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(AppFont::cairo(18, 700));
    m_title->setMinimumWidth(0);
    // An ignored horizontal policy lets a long name be clipped instead of widening the header past
    // the window.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextRole(m_title, TextRole::Heading);
    row->addWidget(m_title, 1);
    m_edit = iconButton(u"editPatientButton"_s, QIcon(), QString(), m_header);
    connect(m_edit, &QAbstractButton::clicked, this, [this] { editPatient(); });
    row->addWidget(m_edit);
    m_more = iconButton(u"patientFileMenuButton"_s, QIcon(), QString(), m_header);
    connect(m_more, &QAbstractButton::clicked, this, [this] { openMenu(); });
    row->addWidget(m_more);
}

void PatientFileScreen::retranslate()
{
    const S s = strings();
    const QColor iconColor = AppColors::fg(this);
    if (m_back) {
        // In Arabic the back arrow is mirrored to point the right-to-left way.
        m_back->setIcon(glyphIcon(PatientGlyph::back, iconColor, 22, {.mirrored = s.isAr()}));
        const QString tip = s.isAr() ? u"رجوع"_s : u"Back"_s;
        m_back->setToolTip(tip);
        m_back->setAccessibleName(tip);
    }
    m_edit->setIcon(glyphIcon(PatientGlyph::edit, iconColor, 22));
    m_edit->setToolTip(s(u"edit"));
    m_edit->setAccessibleName(s(u"edit"));
    m_more->setIcon(glyphIcon(PatientGlyph::more, iconColor, 22));
    m_more->setToolTip(s(u"more"));
    m_more->setAccessibleName(s(u"more"));
    m_tabBar->retranslate(s);
    m_status->setRetryLabel(s(u"retry"));
    m_status->setEmptyMessage(s(u"empty"));
}

// --- loading ---------------------------------------------------------------------------------

QCoro::Task<> PatientFileScreen::load(bool silent)
{
    // The spinner shows for any load that is not silent and for every load while there is no
    // record yet, so even a silent first load shows it.
    const bool spinner = !silent || !m_patient;
    const PageLoad::Ticket ticket = m_load.begin(spinner);
    if (spinner) {
        // Old pages go before the request, so no stale tab shows during the spinner and each page
        // is later built on the new record.
        dropTabPages();
        refreshBody();
    }
    // Guards the rest of the coroutine against the page being destroyed while the request is
    // pending.
    const OwnerGuard guard(this);
    Fetched<QJsonObject> loaded = co_await fetch(m_api,
                                                 u"/patients/"_s + QString::number(m_patientId),
                                                 {},
                                                 &readRecord);
    // A newer load has started since (a reload after an edit, say): its reply is the newer one.
    if (!guard || !m_load.isNewest(ticket))
        co_return;
    // Read before `loaded` is moved into take: whether this reply carried a record.
    const bool replaced = loaded.value.has_value();
    // take stores the outcome in m_load and m_patient; when it returns an error, that error is
    // shown as a flash over the page.
    if (const std::optional<ApiException> flash = m_load.take(std::move(loaded), m_patient))
        showAppFlash(this, *flash);
    m_context->setPatient(m_patient);
    // Only a silent load reaches here with pages still built. After a spinner load count() is 0,
    // and refreshBody builds fresh pages on the new record instead of signalling.
    if (m_patient && m_pages->count() > 0 && replaced)
        Q_EMIT patientChanged();
    refreshBody();
    Q_EMIT loadFinished();
}

void PatientFileScreen::refreshBody()
{
    m_title->setText(m_patient ? m_patient->value(u"name").toString() : QString());
    // Slots are built once per record: only when no load is running, a record is present and the
    // stack is empty.
    if (!m_load.isLoading() && m_patient && m_pages->count() == 0)
        buildTabPages();
    std::optional<QString> error;
    // An error replaces the body only when there is no record to show; with one, the page stays
    // and only the flash from load reports the failure.
    if (m_load.error() && !m_patient)
        error = appErrorMessage(*m_load.error());
    m_status->setState(m_load.isLoading(), error, !m_patient);
}

void PatientFileScreen::buildTabPages()
{
    // One empty slot per tab; a tab's page is made the first time it is opened, so a file shows
    // after one section is built, and the sections nobody opens send no request.
    const int selected = m_tabBar->current();
    for (int index = 0; index < TabCount; ++index) {
        auto *slot = new QWidget(m_pages);
        slot->setObjectName(u"patientFileTabSlot"_s);
        auto *layout = new QVBoxLayout(slot);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_pages->addWidget(slot);
    }
    // Only the selected tab is built now; the other slots stay empty until openTabPage runs for
    // them.
    openTabPage(selected);
    m_pages->setCurrentIndex(selected);
}

void PatientFileScreen::openTabPage(int index)
{
    QWidget *slot = m_pages->widget(index);
    // Does nothing when the slots are not built, no record is loaded, or the tab's page already
    // exists, so reselecting a tab keeps its page.
    if (!slot || !m_patient || m_tabPages.at(size_t(index)))
        return;
    QWidget *page = nullptr;
    switch (Tab(index)) {
    case Treatments:
        page = PatientFileTabs::treatments(m_context, slot);
        break;
    case Appointments:
        page = PatientFileTabs::appointments(m_context, slot);
        break;
    case Billing:
        // Billing and lab get only the id and load their own data; the medical page also gets the
        // gender from the current record.
        page = PatientFileTabs::invoices(m_patientId, slot);
        break;
    case Lab:
        page = PatientFileTabs::lab(m_patientId, slot);
        break;
    case Medical:
        page = PatientFileTabs::medical(this, m_patientId, genderOf(*m_patient), slot);
        break;
    // Never a real tab; returning here avoids adding a null page to the slot.
    case TabCount:
        return;
    }
    slot->layout()->addWidget(page);
    m_tabPages.at(size_t(index)) = page;
}

void PatientFileScreen::dropTabPages()
{
    // A tab's own action may have led here (its reload after a deletion): the pages go from the
    // event loop, once that action has returned.
    m_tabPages = {};
    while (m_pages->count() > 0) {
        QWidget *page = m_pages->widget(0);
        m_pages->removeWidget(page);
        // Hidden and unparented at once, so the page leaves the view now even though it is
        // destroyed later by deleteLater.
        page->hide();
        page->setParent(nullptr);
        page->deleteLater();
    }
}

// --- header actions --------------------------------------------------------------------------

void PatientFileScreen::editPatient()
{
    Router *router = Router::of(this);
    if (!router)
        return;
    // The callback given to push starts a silent load, so the tab pages keep their state while the
    // header picks up the edited record.
    router->push(u"/patients/"_s + QString::number(m_patientId) + u"/edit"_s,
                 {},
                 this,
                 [this](const QVariant &) { m_load.start(true); });
}

void PatientFileScreen::openMenu()
{
    const S s = strings();
    auto *menu = new AppMenu(m_more);
    menu->setObjectName(u"patientFileMenu"_s);
    // A fresh menu is made on each press and freed when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *remove = menu->addAction(glyphIcon(PatientGlyph::remove,
                                                QColor::fromRgba(AppPalette::red),
                                                18),
                                      s(u"deletePatient"));
    remove->setObjectName(u"deletePatientAction"_s);
    AppMenu::markDestructive(remove);
    connect(remove, &QAction::triggered, this, [this] {
        // startTask runs the coroutine detached from this handler; the text names it for that
        // helper.
        startTask(deletePatient(), "patient deletion");
    });
    popupAtButton(menu, m_more, MenuEdge::End);
}

void PatientFileScreen::leave()
{
    Router *router = Router::of(this);
    if (!router)
        return;
    // Goes back when there is history; otherwise, for a page opened directly, it goes to the
    // patients list.
    if (router->canPop())
        router->pop();
    else
        router->go(u"/patients"_s);
}

QCoro::Task<> PatientFileScreen::deletePatient()
{
    const S s = strings();
    const OwnerGuard guard(this);
    const bool confirmed = co_await confirmDeletePatient(this, m_patientId, s);
    // The page may have gone while the dialog was open; nothing is sent then.
    if (!confirmed || !guard)
        co_return;
    const bool deleted = co_await deleteUnderProgress(this,
                                                      m_api,
                                                      u"/patients/"_s + QString::number(m_patientId),
                                                      s);
    // Leaves only after a deletion the helper reports as done, and only if the page still exists.
    if (guard && deleted)
        leave();
}
