#pragma once

// A layout of one item held to a maximum width and centred across, placed at the top or in the
// middle of the space. It answers height-for-width, so a clamped column inside a scroll area
// grows with wrapped text.

#include <QLayout>

class DesktopClampLayout final : public QLayout
{
public:
    enum class Placement { Top, Centre };

    explicit DesktopClampLayout(QWidget *parent = nullptr);
    ~DesktopClampLayout() override;

    // A negative maximum width means no limit.
    void setMaxWidth(int maxWidth);
    int maxWidth() const { return m_maxWidth; }
    void setPlacement(Placement placement);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    int innerWidth(int outerWidth) const;
    int itemHeightFor(int width) const;

    QLayoutItem *m_item = nullptr;
    int m_maxWidth = -1;
    Placement m_placement = Placement::Top;
};
