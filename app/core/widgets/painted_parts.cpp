/*
 * Gives a widget's accessible node, PaintedPartsAccessible, read-only children for the parts it
 * paints, listed before the widget's real child widgets. Part nodes are created lazily per index,
 * registered with QAccessible and deleted with the owning node. Each part node looks up the
 * widget's current accessible node on every call and reads the part count and part data through
 * it. A part at or beyond the current count reads as invalid.
 */
#include "core/widgets/painted_parts.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// One painted part, read through the widget's node each time, so that it follows a rebind.
class PartAccessible final : public QAccessibleInterface
{
public:
    PartAccessible(QWidget *widget, int index)
        : m_widget(widget)
        , m_index(index)
    {}

    bool isValid() const override
    {
        const PaintedPartsAccessible *parts = owner();
        return parts && m_index < parts->partCount();
    }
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
        return t == QAccessible::Name && isValid() ? owner()->part(m_index).name : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = owner()->part(m_index).rect;
        return {m_widget->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override
    {
        // An invalid part falls back to StaticText.
        return isValid() ? owner()->part(m_index).role : QAccessible::StaticText;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invalid = !isValid();
        state.invisible = !m_widget || !m_widget->isVisible();
        // Every part reports itself read-only.
        state.readOnly = true;
        return state;
    }

private:
    const PaintedPartsAccessible *owner() const
    {
        // dynamic_cast gives null when the widget's node is not a PaintedPartsAccessible, and
        // every query then reads invalid.
        return m_widget ? dynamic_cast<const PaintedPartsAccessible *>(
                   QAccessible::queryAccessibleInterface(m_widget.data()))
                        : nullptr;
    }

    QPointer<QWidget> m_widget;
    int m_index = 0;
};

} // namespace

PaintedPartsAccessible::PaintedPartsAccessible(QWidget *widget, QAccessible::Role role)
    : QAccessibleWidget(widget, role)
{}

PaintedPartsAccessible::~PaintedPartsAccessible()
{
    // The part nodes that child() registered are deleted together with this node.
    for (const QAccessible::Id id : std::as_const(m_ids))
        QAccessible::deleteAccessibleInterface(id);
}

int PaintedPartsAccessible::childCount() const
{
    // Parts come first, then the widget's real children: 3 parts and 2 child widgets give 5, with
    // the widgets at 3 and 4.
    return partCount() + QAccessibleWidget::childCount();
}

QAccessibleInterface *PaintedPartsAccessible::child(int index) const
{
    if (index < 0)
        return nullptr;
    const int parts = partCount();
    // Indices past the parts are shifted down into the base class's numbering.
    if (index >= parts)
        return QAccessibleWidget::child(index - parts);
    // Nodes are created for every index up to the one asked for, so the ids stay in index order.
    while (m_ids.size() <= index) {
        auto *part = new PartAccessible(widget(), int(m_ids.size()));
        m_ids.append(QAccessible::registerAccessibleInterface(part));
    }
    return QAccessible::accessibleInterface(m_ids.at(index));
}

int PaintedPartsAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const int parts = partCount();
    // Bounded by the current part count, so a part node beyond it is not matched.
    for (qsizetype i = 0; child && i < m_ids.size() && i < parts; ++i) {
        if (QAccessible::accessibleInterface(m_ids.at(i)) == child)
            return int(i);
    }
    const int widget = QAccessibleWidget::indexOfChild(child);
    // A real child's base index is shifted up past the parts.
    return widget < 0 ? -1 : parts + widget;
}

QAccessibleInterface *PaintedPartsAccessible::childAt(int x, int y) const
{
    // A real child control under the point takes precedence over any part there.
    if (QAccessibleInterface *control = QAccessibleWidget::childAt(x, y))
        return control;
    for (int i = 0; i < partCount(); ++i) {
        if (QAccessibleInterface *part = child(i); part && part->rect().contains(x, y))
            return part;
    }
    return nullptr;
}
