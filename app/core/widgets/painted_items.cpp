/*
 * Exposes the items that a PaintedItems widget paints to screen readers as child nodes. A factory
 * installed at application start gives any widget that also derives from PaintedItems an
 * ItemsAccessible node. That node creates and registers one ItemAccessible per index the first
 * time the index is asked for. Each item node holds only the widget and its index, and asks the
 * widget for name, rect, role, state and press on every call, so it follows changes to the items;
 * an index at or beyond the current count reads as invalid. announceMove sends the state and focus
 * events for a move of the current item.
 */
#include "core/widgets/painted_items.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

PaintedItems *itemsOf(QObject *object)
{
    // A cross-cast: the widget derives from QObject and PaintedItems separately, so dynamic_cast
    // finds the PaintedItems part or gives null.
    return dynamic_cast<PaintedItems *>(object);
}

// One painted item.
class ItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    ItemAccessible(QWidget *widget, int index)
        : m_widget(widget)
        , m_index(index)
    {}

    bool isValid() const override { return items() && m_index < items()->itemCount(); }
    // Items have no QObject of their own.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_widget ? m_widget->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_widget.data());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? items()->itemName(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = items()->itemRect(m_index);
        // Item rects are in widget coordinates and screen readers expect screen ones, so only the
        // top-left corner is mapped.
        return {m_widget->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override
    {
        return items() ? items()->itemRole() : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // Radio buttons and check boxes report the item as checked; any other role reports the
        // same flag as selected.
        const bool checkable = role() == QAccessible::RadioButton
                               || role() == QAccessible::CheckBox;
        state.checkable = checkable;
        state.checked = checkable && items()->itemChecked(m_index);
        state.selectable = !checkable;
        state.selected = !checkable && items()->itemChecked(m_index);
        state.focusable = true;
        // An item has focus only while the widget has focus and the item is the current one.
        state.focused = m_widget->hasFocus() && items()->currentItem() == m_index;
        state.disabled = !m_widget->isEnabled() || !items()->itemEnabled(m_index);
        state.invisible = !m_widget->isVisible();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the action interface is offered, with press as its single action.
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // Pressing is refused for an invalid item, a disabled widget or a disabled item.
        if (name == pressAction() && isValid() && m_widget->isEnabled()
            && items()->itemEnabled(m_index))
            items()->pressItem(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    PaintedItems *items() const { return m_widget ? itemsOf(m_widget.data()) : nullptr; }

    QPointer<QWidget> m_widget;
    int m_index = 0;
};

// The widget, with its items as children.
class ItemsAccessible final : public QAccessibleWidget
{
public:
    explicit ItemsAccessible(QWidget *widget)
        : QAccessibleWidget(widget, itemsOf(widget)->itemsRole())
    {}

    ~ItemsAccessible() override
    {
        // The item nodes that child() registered are deleted together with the widget's node.
        for (const QAccessible::Id id : std::as_const(m_ids))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return items()->itemCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Nodes are created for every index up to the one asked for, so ids stay in index order;
        // they are kept when the count shrinks, and the surplus ones then read invalid.
        while (m_ids.size() <= index) {
            auto *item = new ItemAccessible(widget(), int(m_ids.size()));
            m_ids.append(QAccessible::registerAccessibleInterface(item));
        }
        return QAccessible::accessibleInterface(m_ids[index]);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Bounded by both the created ids and the current count, so a surplus node gives -1.
        for (qsizetype i = 0; child && i < m_ids.size() && i < childCount(); ++i) {
            if (QAccessible::accessibleInterface(m_ids[i]) == child)
                return int(i);
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            // Item rects are in screen coordinates, as childAt's x and y are; the scan creates
            // every item node it passes.
            if (QAccessibleInterface *item = child(i); item && item->rect().contains(x, y))
                return item;
        }
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        // With no current item, currentItem gives -1 and child() returns null.
        return widget()->hasFocus() ? child(items()->currentItem()) : nullptr;
    }

private:
    PaintedItems *items() const { return itemsOf(widget()); }

    mutable QList<QAccessible::Id> m_ids;
};

QAccessibleInterface *paintedItemsFactory(const QString &, QObject *object)
{
    // Only widgets that also derive from PaintedItems get this node; null leaves the widget to
    // Qt's other factories.
    if (object && object->isWidgetType() && itemsOf(object))
        return new ItemsAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

void installPaintedItemsFactory()
{
    QAccessible::installFactory(paintedItemsFactory);
}
// Registers the factory once the application object is constructed.
Q_COREAPP_STARTUP_FUNCTION(installPaintedItemsFactory)

} // namespace

void PaintedItems::announceMove(QWidget *widget, int was, int now)
{
    // Without an active accessibility client, nothing is built or sent.
    if (!QAccessible::isActive() || !widget)
        return;
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    if (!face)
        return;
    // The state names the flags that changed, checked and selected, so one event suits either
    // role.
    QAccessible::State checked;
    checked.checked = true;
    checked.selected = true;
    // An index of -1, or any other index out of range, yields no child and is skipped.
    for (const int index : {was, now}) {
        if (QAccessibleInterface *item = face->child(index)) {
            QAccessibleStateChangeEvent event(item, checked);
            QAccessible::updateAccessibility(&event);
        }
    }
    if (widget->hasFocus()) {
        if (QAccessibleInterface *item = face->child(now)) {
            QAccessibleEvent event(item, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    }
}
