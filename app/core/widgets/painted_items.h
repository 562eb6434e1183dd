#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

class QWidget;

// A widget that paints several items of its own (the segments of a segmented button, the days
// of a month grid) derives from PaintedItems as well, and screen readers see one node per item
// under the widget's node: named, with its role, state and place, pressed through its action.
// The focus, while the widget has it, is on the current item.
//
//     class Segments final : public QWidget, public PaintedItems { ... };
//     ...
//     PaintedItems::announceMove(this, was, now); // after the user moved the current item
class PaintedItems
{
public:
    PaintedItems() = default;
    PaintedItems(const PaintedItems &) = delete;
    PaintedItems &operator=(const PaintedItems &) = delete;
    virtual ~PaintedItems() = default;

    // The widget's own role (a group of radio buttons, a grid of days) and its items' role.
    virtual QAccessible::Role itemsRole() const { return QAccessible::Grouping; }
    virtual QAccessible::Role itemRole() const { return QAccessible::RadioButton; }
    virtual int itemCount() const = 0;
    virtual QString itemName(int index) const = 0;
    // In the widget's coordinates.
    virtual QRect itemRect(int index) const = 0;
    virtual bool itemChecked(int index) const = 0;
    virtual bool itemEnabled(int index) const
    {
        Q_UNUSED(index);
        return true;
    }
    // The item the keyboard is on; -1 when none.
    virtual int currentItem() const = 0;
    // What a click on the item does.
    virtual void pressItem(int index) = 0;

    // Tells screen readers that the current (and checked) item of `widget` moved from `was` to
    // `now`; `now` takes the focus when the widget has it.
    static void announceMove(QWidget *widget, int was, int now);
};
