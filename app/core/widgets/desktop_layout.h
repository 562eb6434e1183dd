#pragma once

// The one width rule of the program and the two containers that keep page content at a readable
// width on wide windows. Narrow windows get the content unchanged.

#include <QMargins>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// Wide means strictly wider than 960 logical pixels; exactly 960 is narrow.
class DesktopLayout final
{
public:
    static constexpr int wideThreshold = 960;

    static constexpr bool isWideWidth(int logicalWidth) { return logicalWidth > wideThreshold; }

    // Inside the navigation shell: the shell's own flag (the side bar takes part of the width, so
    // a page's own area says nothing). Outside: the width of the context's window.
    static bool isWide(const QWidget *context);

    // The window rule alone, for frames that must not follow the shell (the sign-in frames).
    static bool isWindowWide(const QWidget *context);

    DesktopLayout() = delete;
};

// The frame that carries the shell's desktop flag down to every page inside it. The navigation
// shell's ShellLayout derives from it; DesktopLayout::isWide asks the nearest one above a widget.
class DesktopLayoutScope : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopLayoutScope)

public:
    explicit DesktopLayoutScope(QWidget *parent = nullptr);
    ~DesktopLayoutScope() override;

    bool isDesktop() const { return m_desktop; }

    // The nearest scope at or above the context, or null.
    static DesktopLayoutScope *nearest(const QWidget *context);

Q_SIGNALS:
    void desktopChanged(bool desktop);

protected:
    void setDesktop(bool desktop);

private:
    bool m_desktop = false;
};

// Tells its target when DesktopLayout::isWide flips for it: on a resize of the target or of its
// window, when it is shown or moved under another parent, and when the shell's flag changes.
// Owned by the target.
class DesktopWidthWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopWidthWatcher)

public:
    enum class Rule { FollowShell, WindowOnly };

    explicit DesktopWidthWatcher(QWidget *target, Rule rule = Rule::FollowShell);
    ~DesktopWidthWatcher() override;

    bool isWide() const { return m_wide; }

    // Re-reads the rule now (also re-finding the window and the shell).
    void update();

Q_SIGNALS:
    void wideChanged(bool wide);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();

    QWidget *m_target = nullptr;
    Rule m_rule = Rule::FollowShell;
    QPointer<QWidget> m_window;
    QPointer<DesktopLayoutScope> m_scope;
    QMetaObject::Connection m_scopeConnection;
    bool m_wide = false;
};

// The margins that hold the rows of a list (a RecycledList) to the column DesktopClamp would
// give them in a viewport `viewportWidth` wide: at most `maxWidth` wide and centred when wide,
// the whole width when narrow, inside the padding of each.
QMargins clampedListMargins(
    int viewportWidth, bool wide, QMargins widePadding, QMargins narrowPadding, int maxWidth);

// Keeps one child at most `maxWidth` wide, at the top centre. Wide: padded (default 28 at the
// sides, 20 above, 32 below). Narrow: no width limit and no padding unless one is given.
class DesktopClamp final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopClamp)

public:
    static constexpr QMargins defaultWidePadding{28, 20, 28, 32};

    DesktopClamp(QWidget *child,
                 qreal maxWidth,
                 std::optional<QMargins> padding = std::nullopt,
                 QWidget *parent = nullptr);
    ~DesktopClamp() override;

    QWidget *child() const { return m_child; }
    qreal maxWidth() const { return m_maxWidth; }
    bool isWide() const;

    // The padding in force for the current width.
    QMargins effectivePadding() const;

    void setPadding(std::optional<QMargins> padding);
    // Separate paddings for the two layouts (DesktopScrollBody's defaults differ by width).
    void setPaddings(QMargins wide, QMargins narrow);

private:
    void apply();

    QPointer<QWidget> m_child;
    qreal m_maxWidth = 0;
    std::optional<QMargins> m_widePadding;
    std::optional<QMargins> m_narrowPadding;
    DesktopWidthWatcher *m_watcher = nullptr;
    class DesktopClampLayout *m_layout = nullptr;
};

// The body of most pages: one vertical scroll area holding a DesktopClamp of a column whose
// children stretch to its width, kept at the top when short. Default padding: wide 28/20/28/32,
// narrow 16/12/16/28 (left, top, right, bottom).
class DesktopScrollBody final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopScrollBody)

public:
    static constexpr QMargins defaultWidePadding{28, 20, 28, 32};
    static constexpr QMargins defaultNarrowPadding{16, 12, 16, 28};

    explicit DesktopScrollBody(qreal maxWidth,
                               std::optional<QMargins> padding = std::nullopt,
                               QWidget *parent = nullptr);
    ~DesktopScrollBody() override;

    void addWidget(QWidget *child, int stretch = 0);
    void addLayout(QLayout *layout, int stretch = 0);
    void addSpacing(int size);
    void setSpacing(int spacing);

    // The column itself, for callers that need more than the helpers above. Its last item is the
    // stretch that keeps short content at the top; insert before it.
    QVBoxLayout *column() const { return m_column; }
    DesktopClamp *clamp() const { return m_clamp; }

private:
    QVBoxLayout *m_column = nullptr;
    DesktopClamp *m_clamp = nullptr;
};
