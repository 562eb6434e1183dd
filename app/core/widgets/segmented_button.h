#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

// A row of connected segments of which exactly one is selected (a themed single-choice segmented
// button). The selected segment is gold with a check mark; the others have the theme's segment
// background. `selectionChanged` reports the user's choices (click, arrow keys), not
// setSelected().
class SegmentedButton final : public QWidget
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void selectionChanged(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void choose(int index);
    int segmentAt(QPoint pos) const;
    void refreshAccessibleName();

    QList<Segment> m_segments;
    int m_selected = -1;
    int m_pressed = -1;
    bool m_mutedUnselected = false;
};
