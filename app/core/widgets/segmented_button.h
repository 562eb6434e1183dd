#pragma once

#include "core/widgets/painted_items.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

// A row of connected segments of which exactly one is selected (a themed single-choice segmented
// button). The selected segment is gold with a check mark; the others have the theme's segment
// background. `selectionChanged` reports the user's choices (click, arrow keys, a screen reader's
// press), not setSelected(). Screen readers see a group of radio buttons, one per segment, named
// by its label; the arrow keys move the choice.
class SegmentedButton final : public QWidget, public PaintedItems
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SegmentedButton)

public:
    struct Segment
    {
        QString value;
        QString label;
    };

    explicit SegmentedButton(QWidget *parent = nullptr);

    void setSegments(const QList<Segment> &segments);
    const QList<Segment> &segments() const { return m_segments; }
    // A value that is not among the segments selects the first one.
    void setSelected(const QString &value);
    QString selected() const;
    int selectedIndex() const { return m_selected; }
    // The segments that are not selected in the theme's muted text colour instead of its body
    // text colour (the currency picker).
    void setMutedUnselected(bool muted);

    // The rectangle of segment `index`, in this widget's coordinates (mirrored in right to left).
    QRect segmentRect(int index) const;
    // Chooses segment `index` as a user does (a screen reader's press).
    void choose(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    int itemCount() const override;
    QString itemName(int index) const override;
    QRect itemRect(int index) const override;
    bool itemChecked(int index) const override;
    int currentItem() const override { return m_selected; }
    void pressItem(int index) override { choose(index); }

Q_SIGNALS:
    void selectionChanged(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int segmentAt(QPoint pos) const;
    void refreshAccessibleName();

    QList<Segment> m_segments;
    int m_selected = -1;
    int m_pressed = -1;
    bool m_mutedUnselected = false;
};
