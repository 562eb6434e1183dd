#pragma once

// Finding and driving the parts of a page the way a user reaches them, for widget tests:
//
//     QVERIFY(pickFromDropdown(statusBox, u"Cancelled"_s));
//     cardMenuAction(card, u"patientMenuButton"_s, u"patientMenu"_s, u"deleteAction"_s)->trigger();
//     QPointer<ModalDialog> dialog = waitForModal(window, u"confirmDialog"_s);
//     ModalDialog *open = waitForTopmostDialog(window);

#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

// The open dialog of that object name, once it shows (5 s at most).
inline QPointer<ModalDialog> waitForModal(QWidget *window, const QString &name)
{
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        for (ModalDialog *dialog : window->findChildren<ModalDialog *>(name)) {
            if (dialog->isVisible() && !dialog->isFinished())
                return dialog;
        }
        QTest::qWait(20);
    }
    return nullptr;
}

// Picks an option of a drop-down through its menu, as a screen reader would; false when there is
// no drop-down, its open menu is not in the accessibility tree or it has none of that label.
inline bool pickFromDropdown(PageFilterDropdown *box, const QString &label)
{
    QMenu *menu = box ? box->openMenu() : nullptr;
    if (!menu)
        return false;
    // As a screen reader reaches it: the open menu among the application's children, the entry
    // among the menu's items, pressed through its action.
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    for (int i = 0; app && i < app->childCount(); ++i) {
        QAccessibleInterface *face = app->child(i);
        if (!face || face->object() != menu || face->role() != QAccessible::PopupMenu)
            continue;
        for (int j = 0; j < face->childCount(); ++j) {
            QAccessibleInterface *entry = face->child(j);
            if (entry && entry->role() == QAccessible::MenuItem
                && entry->text(QAccessible::Name) == label && entry->actionInterface()) {
                entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                return true;
            }
        }
    }
    menu->close();
    return false;
}

// Opens a card's menu, as a click on its button does, and finds one of its entries.
inline QAction *cardMenuAction(QWidget *card,
                               const QString &buttonName,
                               const QString &menuName,
                               const QString &actionName)
{
    auto *more = card->findChild<QToolButton *>(buttonName);
    if (!more)
        return nullptr;
    more->click();
    auto *menu = more->findChild<QMenu *>(menuName);
    return menu ? menu->findChild<QAction *>(actionName) : nullptr;
}

// The topmost dialog over the window, once one opens (`ms` at most); null when none does.
inline ModalDialog *waitForTopmostDialog(QWidget *window, int ms = 2000)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (ModalDialog *open = ModalDialog::topmost(window))
            return open;
        QTest::qWait(20);
    }
    return nullptr;
}

// Whether a dialog opens over the window within 3 s.
inline bool waitForOpenDialog(QWidget *window)
{
    return waitForTopmostDialog(window, 3000) != nullptr;
}

// The accessibility node of `object` under the node of `root`, searched depth first; null when
// a screen reader walking down from `root` never meets it.
inline QAccessibleInterface *accessibleBelow(QAccessibleInterface *root, const QObject *object)
{
    for (int i = 0; root && i < root->childCount(); ++i) {
        QAccessibleInterface *child = root->child(i);
        if (!child)
            continue;
        if (child->object() == object)
            return child;
        if (QAccessibleInterface *found = accessibleBelow(child, object))
            return found;
    }
    return nullptr;
}

// Empty when an idle edit dialog behaves as a keyboard and a screen reader expect it to: it is a
// dialog in the window's tree, named by its title; Esc leaves it open while it is saving; and Esc
// closes it, as cancelled, once it is idle again. Otherwise what is wrong. Closes the dialog.
inline QString escapeFault(ModalDialog *dialog, const QString &title)
{
    if (!dialog)
        return QStringLiteral("no dialog");
    QAccessibleInterface *face = accessibleBelow(QAccessible::queryAccessibleInterface(
                                                     dialog->window()),
                                                 dialog);
    if (!face)
        return QStringLiteral("the dialog is not in the window's accessibility tree");
    if (face->role() != QAccessible::Dialog || face->text(QAccessible::Name) != title)
        return QStringLiteral("the dialog is a node of role %1 named \"%2\"")
            .arg(int(face->role()))
            .arg(face->text(QAccessible::Name));
    QPointer<ModalDialog> open(dialog);
    QWidget *focused = dialog->window()->focusWidget();
    QWidget *target = focused ? focused : dialog;
    dialog->setSaving(true);
    QTest::keyClick(target, Qt::Key_Escape);
    if (!open || open->isFinished())
        return QStringLiteral("Esc closed the dialog while it was saving");
    dialog->setSaving(false);
    QTest::keyClick(target, Qt::Key_Escape);
    if (open && !open->isFinished())
        return QStringLiteral("Esc left the idle dialog open");
    if (open && open->result() != ModalDialog::Rejected)
        return QStringLiteral("Esc closed the dialog as accepted");
    return {};
}
