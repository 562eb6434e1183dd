#pragma once

// Where the menu a button opened stands, as a user and a screen reader meet it. Header-only;
// the test links quillara_ui.
//
//     void cardMenuOpensAtItsButton_data() { MenuChecks::addLanguageRows(); }
//     ...
//     const QString fault = MenuChecks::faultAfterClick(more, MenuEdge::End);
//     QVERIFY2(fault.isEmpty(), qPrintable(fault));

#include "core/widgets/app_menu.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace MenuChecks {

// Empty when `open` is in the accessibility tree as a screen reader walks it from the application
// down: a popup menu among the application's children, named `name`, whose children are its
// entries as menu items named by their texts; otherwise what is wrong.
inline QString treeFaultOf(QMenu *open, const QString &name)
{
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    QAccessibleInterface *face = nullptr;
    for (int i = 0; app && i < app->childCount(); ++i) {
        if (QAccessibleInterface *child = app->child(i); child && child->object() == open)
            face = child;
    }
    if (!face)
        return QStringLiteral("the open menu is not among the application's children");
    if (face->role() != QAccessible::PopupMenu)
        return QStringLiteral("the menu's role is %1").arg(int(face->role()));
    if (face->text(QAccessible::Name) != name)
        return QStringLiteral("the menu is named \"%1\", not \"%2\"")
            .arg(face->text(QAccessible::Name), name);
    QStringList want;
    for (const QAction *action : open->actions()) {
        if (action->isVisible() && !action->isSeparator() && !action->text().isEmpty())
            want.append(action->text());
    }
    QStringList have;
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface *entry = face->child(i);
        if (entry && entry->role() == QAccessible::MenuItem
            && !entry->text(QAccessible::Name).isEmpty())
            have.append(entry->text(QAccessible::Name));
    }
    if (have != want)
        return QStringLiteral("the menu's items are [%1], its entries [%2]")
            .arg(have.join(u'|'), want.join(u'|'));
    return {};
}

// Empty when the menu open under `button` is one screen readers see (an AppMenu in the tree,
// named as the button), shown just
// below the button with its `edge` on the same edge of the button in the button's reading
// direction, its entries named "delete…" (and only those) marked destructive, and the button
// named as its tooltip says; otherwise what is wrong.
inline QString faultOf(QWidget *button, MenuEdge edge)
{
    if (!button)
        return QStringLiteral("no menu button");
    if (button->accessibleName().isEmpty() || button->accessibleName() != button->toolTip())
        return QStringLiteral("the button is named \"%1\", its tooltip says \"%2\"")
            .arg(button->accessibleName(), button->toolTip());
    QMenu *open = nullptr;
    for (QMenu *menu : button->findChildren<QMenu *>()) {
        if (menu->isVisible())
            open = menu;
    }
    if (!open)
        return QStringLiteral("no menu is open under the button");
    if (!qobject_cast<AppMenu *>(open))
        return QStringLiteral("the menu is a plain QMenu, not an AppMenu");
    if (const QString fault = treeFaultOf(open, button->toolTip()); !fault.isEmpty())
        return fault;
    for (const QAction *action : open->actions()) {
        if (action->objectName().startsWith(QStringLiteral("delete"))
            != AppMenu::isDestructive(action))
            return QStringLiteral("entry %1 is marked wrongly").arg(action->objectName());
    }
    const QRect box(button->mapToGlobal(QPoint(0, 0)), button->size());
    const QRect menu = open->geometry();
    if (qAbs(menu.top() - (box.bottom() + 1)) > 6)
        return QStringLiteral("the menu's top is at %1, the button's bottom at %2")
            .arg(menu.top())
            .arg(box.bottom());
    const bool rtl = button->layoutDirection() == Qt::RightToLeft;
    const bool onLeft = (edge == MenuEdge::Start) != rtl;
    const int want = onLeft ? box.left() : box.right();
    const int have = onLeft ? menu.left() : menu.right();
    if (have != want)
        return QStringLiteral("the menu's %1 edge is at %2, the button's at %3")
            .arg(onLeft ? QStringLiteral("left") : QStringLiteral("right"))
            .arg(have)
            .arg(want);
    return {};
}

// Clicks `button`, as a user does, and checks the menu it opens.
inline QString faultAfterClick(QAbstractButton *button, MenuEdge edge)
{
    if (!button)
        return QStringLiteral("no menu button");
    if (!QTest::qWaitFor([button] { return button->isVisible(); }))
        return QStringLiteral("the menu button is not shown");
    button->click();
    return faultOf(button, edge);
}

// A bool column "arabic" with its two rows, English and Arabic.
inline void addLanguageRows()
{
    QTest::addColumn<bool>("arabic");
    QTest::newRow("English") << false;
    QTest::newRow("Arabic") << true;
}

} // namespace MenuChecks
