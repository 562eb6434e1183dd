#pragma once

#include "features/common/shell_layout.h"

#include <QPointer>
#include <QString>
#include <QStringView>

#include <optional>

class DesktopWidthWatcher;
class QVBoxLayout;
class Router;
class S;
class SessionView;

namespace ShellParts {
class ClinicSidebar;
class ClinicTopBar;
class MobileTopBar;
class MobileMenuDrawer;
} // namespace ShellParts

// The frame of every signed-in page (the router's outer shell). Wide windows (wider than 960):
// the side bar at the leading edge (the right in Arabic), and beside it the top bar over the page.
// Narrow windows: the narrow top bar over the page, and a drawer. It keeps no data of its own: it
// reads the session, the window width and the router's location whenever one of them changes.
// Switching between the layouts shows and hides the bars around the page, which itself stays
// where it is, so every page keeps its state.
class AppShell final : public ShellLayout
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppShell)

public:
    AppShell(QWidget *navigator, QWidget *parent = nullptr);
    ~AppShell() override;

    QWidget *navigator() const { return m_navigator; }
    bool isWide() const;

    ShellParts::ClinicSidebar *sidebar() const { return m_sidebar; }
    ShellParts::MobileMenuDrawer *drawer() const { return m_drawer; }
    void openDrawer();
    void closeDrawer();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class TestAppShell;

    // The page title's text for the location's path.
    static QString titleFor(QStringView path, const S &s);
    // The welcome line of the top bar: "Welcome A · C", only the parts that exist.
    static QString welcomeLineFor(const std::optional<QString> &userName,
                                  const QString &clinicName,
                                  const S &s);

    void rebuild();
    void applyLayout();
    void placeShadows();
    QString currentPath() const;
    void goTo(QStringView path);
    void signOut();
    void showNotifications();

    QPointer<QWidget> m_navigator;
    QPointer<SessionView> m_session;
    QPointer<Router> m_router;
    DesktopWidthWatcher *m_watcher = nullptr;
    ShellParts::ClinicSidebar *m_sidebar = nullptr;
    QWidget *m_pageColumn = nullptr;
    ShellParts::ClinicTopBar *m_topBar = nullptr;
    ShellParts::MobileTopBar *m_mobileTopBar = nullptr;
    ShellParts::MobileMenuDrawer *m_drawer = nullptr;
    QWidget *m_sidebarShadow = nullptr;
    QWidget *m_topBarShadow = nullptr;
};
