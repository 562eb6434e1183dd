#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QRect>
#include <QString>

// A part a widget paints in place of a child widget (a line of text, an avatar, a status pill):
// what a screen reader reads of it, its role, and where it stands in the widget's coordinates.
struct PaintedPart
{
    QString name;
    QAccessible::Role role = QAccessible::StaticText;
    QRect rect;
};

// The accessible node of a widget that paints read-only parts of its own: screen readers find
// each part as a child of the widget's node, before the widget's child widgets (its buttons).
// A card derives from it in its accessible factory and says what its parts are:
//
//     class CardAccessible final : public PaintedPartsAccessible
//     {
//         int partCount() const override;
//         PaintedPart part(int index) const override;
//     };
//
// (Painted items a user moves between and presses, such as segments, take PaintedItems instead.)
class PaintedPartsAccessible : public QAccessibleWidget
{
public:
    PaintedPartsAccessible(QWidget *widget, QAccessible::Role role);
    ~PaintedPartsAccessible() override;
    PaintedPartsAccessible(const PaintedPartsAccessible &) = delete;
    PaintedPartsAccessible &operator=(const PaintedPartsAccessible &) = delete;

    virtual int partCount() const = 0;
    // For 0 <= index < partCount().
    virtual PaintedPart part(int index) const = 0;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

private:
    mutable QList<QAccessible::Id> m_ids;
};
