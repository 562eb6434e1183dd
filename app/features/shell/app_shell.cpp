/*
 * Builds the application frame around the navigator page: a wide layout with a dark side bar and a
 * tall top bar, and a narrow layout with a compact top bar and a sliding drawer menu. The AppShell
 * constructor makes both sets of widgets once. applyLayout then shows one set or the other from
 * the DesktopWidthWatcher's wide flag. rebuild rereads the SessionView and the router path and
 * pushes titles, texts, the selected tile and the user's details into both sets, so a hidden
 * layout is already current when it appears. The shadows are overlay widgets placed by hand in
 * placeShadows, which also keeps them and the drawer stacked on top.
 */
#include "features/shell/app_shell.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/desktop_assets.h"
#include "core/widgets/patient_avatar.h"
#include "core/widgets/session_view.h"
#include "features/notifications/notification_bell.h"
#include "features/shell/shell_navigation_p.h"
#include "features/shell/shell_widgets_p.h"
#include "router/router.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace AppPalette;

namespace {

// QRgb values here carry an alpha channel; fromRgba keeps it, whereas the plain QColor(QRgb)
// constructor would make the colour opaque.
QColor rgba(QRgb value)
{
    return QColor::fromRgba(value);
}

// Plain text makes user and clinic names show as typed, never read as rich-text markup.
QLabel *plainLabel(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// With background filling off on both the viewport and the content, the parent's own painted
// background shows through. widgetResizable makes the content follow the viewport's width, so with
// the horizontal bar off the list scrolls only vertically.
QScrollArea *transparentScroll(QWidget *parent, QWidget *content)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    return scroll;
}

// The brand at the top of the side bar: the logo, the product name over a short gold bar.
QWidget *sidebarBrand(QWidget *parent)
{
    auto *brand = new QWidget(parent);
    brand->setObjectName(u"sidebarBrand"_s);
    auto *row = new QHBoxLayout(brand);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(12);
    auto *logo = new QLabel(brand);
    logo->setFixedSize(44, 44);
    // The picture is rendered at the brand widget's device pixel ratio at construction, so the 44
    // x 44 logo is sharp on high-density screens.
    logo->setPixmap(DesktopAssets::roundedPicture(u"assets/images/logo.png"_s,
                                                  QSize(44, 44),
                                                  12,
                                                  brand->devicePixelRatioF()));
    row->addWidget(logo);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(DesktopAssets::productName(), brand);
    name->setTextFormat(Qt::PlainText);
    name->setFont(DesktopAssets::brandFont(24));
    name->setStyleSheet(u"color: #F0D890;"_s);
    texts->addWidget(name);
    auto *bar = new QWidget(brand);
    bar->setFixedSize(36, 3);
    bar->setStyleSheet(u"background: #D4AF37; border-radius: 1px;"_s);
    texts->addWidget(bar);
    row->addLayout(texts);
    row->addStretch(1);
    return brand;
}

// A tile list shared by the side bar and the drawer.
struct TileSet
{
    // Nav tiles, in the order sidebarItems returns them; select and retranslate walk all of them.
    QList<SidebarNavTile *> items;
    SidebarActionTile *notifications = nullptr;
    SidebarActionTile *logout = nullptr;
    QLabel *version = nullptr;
    PoweredByBrenvik *badge = nullptr;

    // Every pointer member must be set before this runs. The side bar and the drawer both fill all
    // four in their constructors, before AppShell's first rebuild.
    void retranslate(const S &s, const SessionView::View &view)
    {
        for (SidebarNavTile *tile : std::as_const(items)) {
            const QString label = s(tile->item().labelKey);
            tile->setText(label);
            tile->setAccessibleName(label);
        }
        notifications->setText(s(u"notifications"));
        notifications->setAccessibleName(notifications->text());
        logout->setText(s(u"logout"));
        logout->setAccessibleName(logout->text());
        version->setText(shellVersionLine(view.isAr, view.appVersion));
        badge->setPrefix(s(u"poweredBy"));
    }

    // Each tile's selection is recomputed, so a tile selected for the previous path is cleared
    // when the location moves on.
    void select(QStringView path)
    {
        for (SidebarNavTile *tile : std::as_const(items))
            tile->setSelected(ShellNavigation::pathSelected(path, tile->item().path));
    }
};

// The soft shadow a raised bar casts on the page beside it: drawn over the page, never in the way
// of the mouse.
class EdgeShadow final : public QWidget
{
public:
    // AwayFromLeading shades horizontally from the leading edge, and Down shades vertically from
    // the top edge.
    enum class Falls { AwayFromLeading, Down };

    EdgeShadow(Falls falls, qreal strength, QWidget *parent)
        : QWidget(parent)
        , m_falls(falls)
        , m_strength(strength)
    {
        // The shadow lies over the page, so it must let clicks through to the widgets under it and
        // stay out of the Tab chain.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient shade;
        // The gradient runs from the given strength at its start to fully clear. Under
        // right-to-left the start is the right edge, so the side shadow still fades away from a
        // side bar that now sits on the right. For example, strength 0.22 across a 10-pixel strip
        // fades black from 22% to 0.
        if (m_falls == Falls::Down) {
            shade = QLinearGradient(0, 0, 0, height());
        } else if (isRightToLeft()) {
            shade = QLinearGradient(width(), 0, 0, 0);
        } else {
            shade = QLinearGradient(0, 0, width(), 0);
        }
        shade.setColorAt(0, withOpacity(black, m_strength));
        shade.setColorAt(1, withOpacity(black, 0));
        p.fillRect(rect(), shade);
    }

private:
    Falls m_falls;
    qreal m_strength;
};

} // namespace

namespace ShellParts {

// --- the side bar ------------------------------------------------------------------------------

class ClinicSidebar final : public QWidget
{
public:
    ClinicSidebar(AppShell *shell,
                  std::function<void(QStringView)> go,
                  std::function<void()> notifications,
                  std::function<void()> logout)
        : QWidget(shell)
    {
        setObjectName(u"clinicSidebar"_s);
        // placeShadows reads this fixed width to put the side shadow and the top-bar shadow just
        // past the bar.
        setFixedWidth(264);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 20, 0, 16);
        column->setSpacing(0);
        column->addWidget(sidebarBrand(this));
        column->addSpacing(20);

        auto *list = new QWidget;
        auto *listColumn = new QVBoxLayout(list);
        listColumn->setContentsMargins(12, 0, 12, 0);
        listColumn->setSpacing(4);
        // Each click lambda holds its own QString copy of the path, so it does not depend on the
        // NavItem after the loop ends.
        for (const NavItem &item : ShellNavigation::sidebarItems(nullptr)) {
            auto *tile = new SidebarNavTile(item, true, list);
            const QString path = item.path.toString();
            connect(tile, &QAbstractButton::clicked, this, [go, path] { go(path); });
            listColumn->addWidget(tile);
            m_tiles.items.append(tile);
        }
        m_tiles.notifications = new SidebarActionTile(ShellNavigation::notificationsGlyph,
                                                      false,
                                                      list);
        m_tiles.notifications->setObjectName(u"sidebarNotifications"_s);
        connect(m_tiles.notifications, &QAbstractButton::clicked, this, notifications);
        listColumn->addWidget(m_tiles.notifications);
        listColumn->addStretch(1);
        // Stretch 1 gives the scrollable list all the height left after the brand and the bottom
        // block.
        column->addWidget(transparentScroll(this, list), 1);

        // Sign-out stays in view however long the list grows.
        auto *bottom = new QVBoxLayout;
        bottom->setContentsMargins(12, 8, 12, 0);
        bottom->setSpacing(10);
        // Parented to the side bar, not the scrolled list, so it sits in the fixed bottom block.
        m_tiles.logout = new SidebarActionTile(ShellNavigation::logoutGlyph, true, this);
        m_tiles.logout->setObjectName(u"sidebarLogout"_s);
        connect(m_tiles.logout, &QAbstractButton::clicked, this, logout);
        bottom->addWidget(m_tiles.logout);
        m_tiles.version = plainLabel(this, u"sidebarVersion"_s);
        m_tiles.version->setAlignment(Qt::AlignCenter);
        m_tiles.version->setFont(ShellPaint::cairo(11, 600));
        m_tiles.version->setStyleSheet(u"color: rgba(240, 216, 144, 0.65);"_s);
        bottom->addWidget(m_tiles.version);
        m_tiles.badge = new PoweredByBrenvik(this);
        bottom->addWidget(m_tiles.badge, 0, Qt::AlignHCenter);
        column->addLayout(bottom);
    }

    TileSet &tiles() { return m_tiles; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The side bar paints its own dark background; the scroll area and list above were made
        // transparent so this fill shows through them.
        p.fillRect(rect(), rgba(darkestGreen));
    }

private:
    TileSet m_tiles;
};

// --- the wide top bar --------------------------------------------------------------------------

class ClinicTopBar final : public QWidget
{
public:
    explicit ClinicTopBar(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"clinicTopBar"_s);
        // placeShadows uses this fixed height as the top of the page-column shadow.
        setFixedHeight(68);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(24, 0, 20, 0);
        row->setSpacing(12);
        auto *bar = new QWidget(this);
        bar->setFixedSize(4, 30);
        bar->setStyleSheet(u"background: #D4AF37; border-radius: 2px;"_s);
        row->addWidget(bar);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        // Stretches above and below the title and the welcome line centre the two lines vertically
        // in the 68-pixel bar.
        texts->addStretch(1);
        title = plainLabel(this, u"topBarTitle"_s);
        title->setFont(ShellPaint::cairo(20, 800));
        ::setTextRole(title, TextRole::Heading);
        texts->addWidget(title);
        welcome = plainLabel(this, u"topBarWelcome"_s);
        welcome->setFont(ShellPaint::cairo(12, 600));
        ::setTextRole(welcome, TextRole::Muted);
        texts->addWidget(welcome);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        // The bell starts with an empty tooltip; rebuild fills it in the session's language.
        bell = new NotificationBellButton(QString(), this);
        row->addWidget(bell);
        profile = new TopBarProfileMenu(this);
        row->addWidget(profile);
    }

    QLabel *title = nullptr;
    QLabel *welcome = nullptr;
    NotificationBellButton *bell = nullptr;
    TopBarProfileMenu *profile = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = AppColors::isDark(this);
        QPainter p(this);
        p.fillRect(rect(), rgba(dark ? darkSurface : white));
        // A thin line and a soft shadow along the bottom edge.
        p.fillRect(QRect(0, height() - 1, width(), 1), rgba(dark ? darkLine : lightLine));
    }
};

// --- the narrow top bar ------------------------------------------------------------------------

class MobileTopBar final : public QWidget
{
public:
    explicit MobileTopBar(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"mobileTopBar"_s);
        setFixedHeight(56);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 12, 0);
        row->setSpacing(8);
        menu = new QToolButton(this);
        menu->setObjectName(u"drawerButton"_s);
        menu->setFixedSize(44, 44);
        menu->setCursor(Qt::PointingHandCursor);
        menu->setAutoRaise(true);
        row->addWidget(menu);
        title = plainLabel(this, u"mobileTopBarTitle"_s);
        title->setFont(ShellPaint::cairo(17, 800));
        ::setTextRole(title, TextRole::Heading);
        row->addWidget(title, 1);
        bell = new NotificationBellButton(QString(), this);
        row->addWidget(bell);
        profile = new TopBarProfileMenu(this);
        row->addWidget(profile);
    }

    // The icon is drawn in this widget's current heading colour, so rebuild calls this again each
    // time it runs rather than setting it once.
    void setMenuIcon()
    {
        menu->setIcon(glyphIcon(ShellNavigation::menuIcon, AppColors::heading(this), 24));
        menu->setIconSize(QSize(24, 24));
    }

    QToolButton *menu = nullptr;
    QLabel *title = nullptr;
    NotificationBellButton *bell = nullptr;
    TopBarProfileMenu *profile = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = AppColors::isDark(this);
        QPainter p(this);
        p.fillRect(rect(), rgba(dark ? darkestGreen : sand));
        p.fillRect(QRect(0, height() - 1, width(), 1), rgba(dark ? darkLine : lightLine));
    }
};

// --- the drawer --------------------------------------------------------------------------------

// The narrow layout's menu: a dark-green panel sliding over the page from the leading edge, on a
// scrim that closes it.
class MobileMenuDrawer final : public QWidget
{
public:
    MobileMenuDrawer(AppShell *shell,
                     std::function<void(QStringView)> go,
                     std::function<void()> notifications,
                     std::function<void()> logout)
        : QWidget(shell)
    {
        // The drawer starts hidden; open() sizes it over the shell and shows it.
        setObjectName(u"mobileMenuDrawer"_s);
        hide();
        m_panel = new QWidget(this);
        m_panel->setObjectName(u"drawerPanel"_s);
        m_panel->setAttribute(Qt::WA_StyledBackground);
        // The object-name selector limits the dark background to the panel itself, not its child
        // widgets.
        m_panel->setStyleSheet(u"QWidget#drawerPanel { background: #06251C; }"_s);
        auto *panelColumn = new QVBoxLayout(m_panel);
        panelColumn->setContentsMargins(0, 0, 0, 0);

        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(12, 20, 12, 16);
        column->setSpacing(4);

        auto *header = new QWidget(list);
        auto *headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(8, 0, 8, 12);
        headerRow->setSpacing(12);
        m_avatar = new PatientAvatar(QString(), 48, header);
        headerRow->addWidget(m_avatar);
        auto *headerTexts = new QVBoxLayout;
        headerTexts->setSpacing(0);
        m_name = plainLabel(header, u"drawerUserName"_s);
        m_name->setFont(ShellPaint::cairo(16, 800));
        m_name->setStyleSheet(u"color: #FFFFFF;"_s);
        headerTexts->addWidget(m_name);
        m_clinic = plainLabel(header, u"drawerClinic"_s);
        m_clinic->setFont(ShellPaint::cairo(12, 700));
        m_clinic->setStyleSheet(u"color: #F0D890;"_s);
        headerTexts->addWidget(m_clinic);
        headerRow->addLayout(headerTexts, 1);
        column->addWidget(header);

        for (const NavItem &item : ShellNavigation::sidebarItems(nullptr)) {
            auto *tile = new SidebarNavTile(item, false, list);
            const QString path = item.path.toString();
            // The drawer closes first, which restores focus to the widget that opened it, and only
            // then navigates. The notifications and logout tiles below follow the same order.
            connect(tile, &QAbstractButton::clicked, this, [this, go, path] {
                close();
                go(path);
            });
            column->addWidget(tile);
            m_tiles.items.append(tile);
        }
        m_tiles.notifications = new SidebarActionTile(ShellNavigation::notificationsGlyph,
                                                      false,
                                                      list);
        m_tiles.notifications->setObjectName(u"drawerNotifications"_s);
        connect(m_tiles.notifications, &QAbstractButton::clicked, this, [this, notifications] {
            close();
            notifications();
        });
        column->addWidget(m_tiles.notifications);
        m_tiles.logout = new SidebarActionTile(ShellNavigation::logoutGlyph, true, list);
        m_tiles.logout->setObjectName(u"drawerLogout"_s);
        connect(m_tiles.logout, &QAbstractButton::clicked, this, [this, logout] {
            close();
            logout();
        });
        column->addWidget(m_tiles.logout);
        column->addSpacing(12);
        m_tiles.version = plainLabel(list, u"drawerVersion"_s);
        m_tiles.version->setAlignment(Qt::AlignCenter);
        m_tiles.version->setFont(ShellPaint::cairo(11, 600));
        m_tiles.version->setStyleSheet(u"color: rgba(240, 216, 144, 0.70);"_s);
        column->addWidget(m_tiles.version);
        m_tiles.badge = new PoweredByBrenvik(list);
        column->addWidget(m_tiles.badge, 0, Qt::AlignHCenter);
        column->addStretch(1);
        panelColumn->addWidget(transparentScroll(m_panel, list));
    }

    TileSet &tiles() { return m_tiles; }

    void setUser(const SessionView::View &view, const S &s)
    {
        // Names keep to the start of the line in both languages, whatever their own script.
        const Qt::Alignment start = Qt::AlignAbsolute | Qt::AlignVCenter
                                    | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight
                                                                            : Qt::AlignLeft);
        m_name->setAlignment(start);
        m_clinic->setAlignment(start);
        // With no user name, the avatar is built from the fallback "D" and the name label shows
        // the translated "profile" word.
        m_avatar->setName(view.userName.value_or(u"D"_s));
        m_name->setText(view.userName ? *view.userName : s(u"profile"));
        const QString clinic = view.clinicName.trimmed();
        m_clinic->setText(clinic);
        // A blank or whitespace-only clinic name hides the line instead of leaving an empty gap.
        m_clinic->setVisible(!clinic.isEmpty());
    }

    // The drawer remembers which widget had focus so close() can hand focus back to it. It then
    // covers the host's whole area, places the panel, goes above the shadows and moves keyboard
    // focus inside, so Esc reaches it.
    void open()
    {
        m_opener = QApplication::focusWidget();
        if (QWidget *host = parentWidget())
            setGeometry(host->rect());
        place();
        show();
        raise();
        m_panel->setFocus();
    }

    void close()
    {
        // Focus is handed back only when it was inside the drawer; a close from applyLayout while
        // focus is elsewhere leaves that focus alone.
        const bool hadFocus = isAncestorOf(QApplication::focusWidget());
        hide();
        if (hadFocus && m_opener)
            m_opener->setFocus(Qt::OtherFocusReason);
    }

    void place()
    {
        // The panel is 85% of the drawer's width, capped at 304: a 320-pixel window gives 272, and
        // a 400-pixel one gives 340, capped to 304. visualRect mirrors the rectangle to the right
        // edge under right-to-left.
        const int w = std::min(304, int(width() * 0.85));
        m_panel->setGeometry(
            QStyle::visualRect(layoutDirection(), rect(), QRect(0, 0, w, height())));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), withOpacity(black, 0.35));
    }
    void resizeEvent(QResizeEvent *) override { place(); }
    // A press that reaches the drawer itself, as one on the scrim beside the panel, closes it.
    void mousePressEvent(QMouseEvent *) override { close(); }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            close();
        else
            QWidget::keyPressEvent(event);
    }
    bool event(QEvent *event) override
    {
        // Esc is the window's "back" shortcut; while the drawer is open it closes the drawer.
        if (event->type() == QEvent::ShortcutOverride
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // Accepting the override makes Esc arrive as an ordinary key press, which
            // keyPressEvent turns into close(), instead of setting off the window's shortcut.
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }

private:
    QWidget *m_panel = nullptr;
    // A guarded pointer, so an opener deleted while the drawer was open is simply skipped on
    // close.
    QPointer<QWidget> m_opener;
    PatientAvatar *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_clinic = nullptr;
    TileSet m_tiles;
};

} // namespace ShellParts

using namespace ShellParts;

// --- AppShell ----------------------------------------------------------------------------------

AppShell::AppShell(QWidget *navigator, QWidget *parent)
    : ShellLayout(parent)
    , m_navigator(navigator)
{
    setObjectName(u"AppShell"_s);
    // The session and the router may be missing. Every use below checks for null, and the shell
    // then shows default texts and no navigation.
    m_session = SessionView::of(this);
    m_router = Router::of(parent ? parent : this);

    // The side bar and the drawer share the same three actions, so a tile does the same thing in
    // either layout.
    auto go = [this](QStringView path) { goTo(path); };
    auto notifications = [this] { showNotifications(); };
    auto logout = [this] { signOut(); };

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new ClinicSidebar(this, go, notifications, logout);
    row->addWidget(m_sidebar);

    m_pageColumn = new QWidget(this);
    m_pageColumn->setObjectName(u"shellPageColumn"_s);
    m_pageColumn->setAutoFillBackground(true);
    m_pageColumn->setBackgroundRole(QPalette::Window);
    auto *column = new QVBoxLayout(m_pageColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new ClinicTopBar(m_pageColumn);
    column->addWidget(m_topBar);
    m_mobileTopBar = new MobileTopBar(m_pageColumn);
    column->addWidget(m_mobileTopBar);
    // The navigator is optional; without it the page column holds only the two top bars.
    if (m_navigator)
        column->addWidget(m_navigator, 1);
    row->addWidget(m_pageColumn, 1);

    // The side bar casts a stronger shadow (0.22) than the top bar (0.06). Both are children of
    // the shell, not of the page column, so they can overlap the page.
    m_sidebarShadow = new EdgeShadow(EdgeShadow::Falls::AwayFromLeading, 0.22, this);
    m_sidebarShadow->setObjectName(u"sidebarShadow"_s);
    m_topBarShadow = new EdgeShadow(EdgeShadow::Falls::Down, 0.06, this);
    m_drawer = new MobileMenuDrawer(this, go, notifications, logout);

    // Both profile menus get the same handlers, so whichever bar is showing behaves the same.
    for (TopBarProfileMenu *profile : {m_topBar->profile, m_mobileTopBar->profile}) {
        profile->setOnProfile([this] { goTo(u"/profile"); });
        profile->setOnLogout([this] { signOut(); });
    }
    connect(m_mobileTopBar->menu, &QToolButton::clicked, this, &AppShell::openDrawer);

    m_watcher = new DesktopWidthWatcher(this, DesktopWidthWatcher::Rule::WindowOnly);
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, &AppShell::applyLayout);
    if (m_session)
        connect(m_session, &SessionView::changed, this, &AppShell::rebuild);
    if (m_router)
        connect(m_router, &Router::locationChanged, this, &AppShell::rebuild);

    // Both run once here, so the first frame already has the right layout and texts; later they
    // run from the watcher, session and router signals.
    applyLayout();
    rebuild();
}

AppShell::~AppShell() = default;

bool AppShell::isWide() const
{
    return m_watcher->isWide();
}

QString AppShell::titleFor(QStringView path, const S &s)
{
    return s(ShellNavigation::titleKeyFor(path));
}

QString AppShell::welcomeLineFor(const std::optional<QString> &userName,
                                 const QString &clinicName,
                                 const S &s)
{
    // Only the first word of the trimmed name is used, split on any run of whitespace. A name "  X
    // Y " with a blank clinic gives s("welcome") + " X" and no separator. A blank name and a blank
    // clinic give an empty string, which rebuild uses to hide the line.
    const QString trimmed = userName ? userName->trimmed() : QString();
    const QString firstName = trimmed.isEmpty()
                                  ? QString()
                                  : trimmed.split(QRegularExpression(u"\\s+"_s)).first();
    const QString clinic = clinicName.trimmed();
    QStringList parts;
    if (!firstName.isEmpty())
        parts.append(s(u"welcome") + u' ' + firstName);
    if (!clinic.isEmpty())
        parts.append(clinic);
    // The separator is held to the interface's direction by a mark on each side, so a name and a
    // clinic in the other script keep their order (name first) instead of being read as one run.
    const QChar mark = s.isAr() ? QChar(0x200F) : QChar(0x200E);
    return parts.join(mark + u" · "_s + mark);
}

QString AppShell::currentPath() const
{
    return m_router ? m_router->path() : QString();
}

void AppShell::applyLayout()
{
    const bool wide = isWide();
    setDesktop(wide);
    m_sidebar->setVisible(wide);
    m_topBar->setVisible(wide);
    m_mobileTopBar->setVisible(!wide);
    m_sidebarShadow->setVisible(wide);
    m_topBarShadow->setVisible(wide);
    placeShadows();
    // Turning wide closes an open drawer so it cannot stay over the wide layout, which has no
    // button for it.
    if (wide)
        closeDrawer();
}

void AppShell::placeShadows()
{
    // Beside the side bar (elevation 8) and under the top bar, over the page; laid out from the
    // bars' fixed sizes, so they are right before the layout has run again.
    const int side = m_sidebar->width();
    // Example: with a 1200-pixel shell, a 264-pixel side bar and a 68-pixel top bar, the side
    // shadow is x 264 to 274 and the top shadow starts at y 68, 936 wide and 6 tall. Under
    // right-to-left the side strip mirrors to x 926.
    const int top = m_topBar->height();
    const int pageWidth = std::max(0, width() - side);
    m_sidebarShadow->setGeometry(
        QStyle::visualRect(layoutDirection(), rect(), QRect(side, 0, 10, height())));
    m_topBarShadow->setGeometry(
        QStyle::visualRect(layoutDirection(), rect(), QRect(side, top, pageWidth, 6)));
    // The order of raises sets the stacking: the shadows go over the page, and the drawer goes
    // over everything.
    m_sidebarShadow->raise();
    m_topBarShadow->raise();
    m_drawer->raise();
}

void AppShell::rebuild()
{
    // Without a session, a default View is used, and the titles and tiles still fill from the
    // string table.
    const SessionView::View view = m_session ? m_session->view() : SessionView::View{};
    const S s(view.isAr);
    const QString path = currentPath();
    const QString title = titleFor(path, s);

    m_topBar->title->setText(title);
    const QString welcome = welcomeLineFor(view.userName, view.clinicName, s);
    m_topBar->welcome->setText(welcome);
    // The welcome line starts at the interface's leading edge whatever script the name is in, as
    // the drawer does for its labels.
    const Qt::Alignment start = Qt::AlignAbsolute | Qt::AlignVCenter
                                | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    m_topBar->welcome->setAlignment(start);
    m_topBar->welcome->setVisible(!welcome.isEmpty());
    m_mobileTopBar->title->setText(title);
    const QString more = s(u"more");
    m_mobileTopBar->menu->setToolTip(more);
    m_mobileTopBar->menu->setAccessibleName(more);
    m_mobileTopBar->setMenuIcon();
    const QString notifications = s(u"notifications");
    for (TopBarProfileMenu *profile : {m_topBar->profile, m_mobileTopBar->profile})
        profile->setUser(view.userName, view.clinicName, view.isAr);
    m_topBar->bell->setTooltipText(notifications);
    m_mobileTopBar->bell->setTooltipText(notifications);

    // Both tile sets are updated even when one is hidden, so switching layouts never shows stale
    // labels or selection.
    for (TileSet *tiles : {&m_sidebar->tiles(), &m_drawer->tiles()}) {
        tiles->retranslate(s, view);
        tiles->select(path);
    }
    m_drawer->setUser(view, s);
}

void AppShell::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange) {
        // rebuild recomputes the alignments that depend on direction, and the shadows must move to
        // the mirrored side of the bars.
        rebuild();
        // The shadows are placed by hand, on the side of the bars.
        placeShadows();
    }
    ShellLayout::changeEvent(event);
}

void AppShell::resizeEvent(QResizeEvent *event)
{
    // The base class resizes first, then the shadows are placed against the new width. A hidden
    // drawer is skipped because open() sizes it anyway.
    ShellLayout::resizeEvent(event);
    placeShadows();
    if (m_drawer->isVisible()) {
        m_drawer->setGeometry(rect());
        m_drawer->place();
    }
}

void AppShell::openDrawer()
{
    m_drawer->open();
}

void AppShell::closeDrawer()
{
    m_drawer->close();
}

void AppShell::goTo(QStringView path)
{
    if (m_router)
        m_router->go(path.toString());
}

void AppShell::signOut()
{
    if (m_session)
        m_session->logout(); // never fails: signs out locally whatever the server says
}

void AppShell::showNotifications()
{
    showNotificationsDialog(this);
}
