/*
 * Finds the nearest navigation shell frame for a widget by walking its parent chain, and uses it
 * to answer whether the widget is inside the shell and whether that shell is in desktop mode.
 */
#include "features/common/shell_layout.h"

ShellLayout::ShellLayout(QWidget *parent)
    : DesktopLayoutScope(parent)
{}

ShellLayout::~ShellLayout() = default;

ShellLayout *ShellLayout::maybeOf(const QWidget *context)
{
    // The walk starts at the context itself, so a ShellLayout passed in finds itself.
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        // The const_cast is needed because qobject_cast on a const pointer gives a const result,
        // and maybeOf returns a mutable one.
        if (auto *shell = qobject_cast<ShellLayout *>(const_cast<QWidget *>(w)))
            return shell;
    }
    return nullptr;
}

bool ShellLayout::inShellOf(const QWidget *context)
{
    return maybeOf(context) != nullptr;
}

bool ShellLayout::isDesktopOf(const QWidget *context)
{
    const ShellLayout *shell = maybeOf(context);
    return shell && shell->isDesktop();
}
