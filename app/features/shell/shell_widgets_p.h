#pragma once

// The pieces the side bar, the drawer, the two top bars and the dock share; internal to the shell.

#include "features/shell/shell_navigation_p.h"

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

#include <functional>

class PatientAvatar;
class QLabel;
class QMenu;

namespace ShellPaint {

// An item's picture in one colour: the icon-font glyph at 18, else the SVG asset at 20 x 20
// (its shape kept, its colours replaced), else the toolkit icon at 22; centred on `centre`.
void navGlyph(QPainter &p, const NavItem &item, QPointF centre, const QColor &color);
// A glyph at `size` pixels centred on `centre`.
void fontGlyph(QPainter &p, Glyph glyph, QPointF centre, qreal size, const QColor &color);
QFont cairo(qreal pixelSize, int weight);

// Whether the platform lets the interface animate (off when it asks for reduced animations).
bool animationsEnabled();

} // namespace ShellPaint

// A side-bar or drawer tile of one navigation item: the glyph, the label on one line, and on the
// current item a small dot at the trailing end. It keeps one state: whether the mouse is over it.
class SidebarNavTile final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarNavTile)

public:
    SidebarNavTile(NavItem item, bool animated, QWidget *parent = nullptr);

    const NavItem &item() const { return m_item; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    QColor fill() const { return m_fill; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor targetFill() const;
    void moveFill();

    NavItem m_item;
    bool m_animated = true;
    bool m_selected = false;
    bool m_hovered = false;
    QColor m_fill;
    QVariantAnimation m_fillAnimation;
};

// A side-bar or drawer tile that does something instead of going somewhere: notifications and
// sign-out (the danger tile).
class SidebarActionTile final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarActionTile)

public:
    SidebarActionTile(Glyph glyph, bool danger, QWidget *parent = nullptr);

    bool isDanger() const { return m_danger; }
    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Glyph m_glyph;
    bool m_danger = false;
    bool m_hovered = false;
    QColor m_fill;
    QVariantAnimation m_fillAnimation;
};

// The maker's badge: "Powered by" and the maker's name, which opens the maker's web page in an
// external application (nobody waits for or checks the result).
class PoweredByBrenvik final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PoweredByBrenvik)

public:
    explicit PoweredByBrenvik(QWidget *parent = nullptr);

    void setPrefix(const QString &poweredBy);
    static const QUrl &uri();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void launch();
    QString m_prefix;
};

// The profile chip of both top bars: the user's initials, the name and a down arrow; a tap opens
// a menu with the user, "profile" and "logout".
class TopBarProfileMenu final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TopBarProfileMenu)

public:
    explicit TopBarProfileMenu(QWidget *parent = nullptr);

    // The user's name (absent when nobody is signed in: the chip shows "D"), the clinic's name.
    void setUser(const std::optional<QString> &name, const QString &clinicName, bool isAr);

    void setOnProfile(std::function<void()> onProfile) { m_onProfile = std::move(onProfile); }
    void setOnLogout(std::function<void()> onLogout) { m_onLogout = std::move(onLogout); }

    QMenu *openMenu();
    QString displayName() const { return m_name; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PatientAvatar *m_avatar = nullptr;
    QString m_name;
    QString m_clinic;
    bool m_isAr = true;
    std::function<void()> m_onProfile;
    std::function<void()> m_onLogout;
};

// The version line under the side bar and the drawer: "Version 1.0.0".
QString shellVersionLine(bool isAr, const QString &appVersion);
