#pragma once

#include "core/widgets/desktop_layout.h"

// The navigation shell's frame around every signed-in page: it carries the shell's desktop flag
// down to the pages, and tells a page that the shell already shows its title (so the page leaves
// out its own title bar, except the clinics and notifications screens).
class ShellLayout : public DesktopLayoutScope
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShellLayout)

public:
    explicit ShellLayout(QWidget *parent = nullptr);
    ~ShellLayout() override;

    // The nearest ShellLayout at or above the context, or null.
    static ShellLayout *maybeOf(const QWidget *context);
    // True when a ShellLayout lies above the context.
    static bool inShellOf(const QWidget *context);
    // The desktop flag of the nearest ShellLayout; false outside the shell.
    static bool isDesktopOf(const QWidget *context);
};
