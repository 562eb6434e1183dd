#pragma once

#include <QPointer>
#include <QWidget>

// The column of a form page. On a window wider than 700 the child is held to a maximum width
// (the screens use 440, 480 and 560), centred at the top with margins of 28 at the sides, 20
// above and 32 below; on a narrower window it takes the full width with a margin of 16.
class FormWidth final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormWidth)

public:
    FormWidth(QWidget *child, int maxWidth, QWidget *parent = nullptr);

    bool isWideForm() const { return m_wide; }
    QWidget *child() const { return m_child; }
    static constexpr int wideAbove = 700;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void watchWindow();
    void relayout();
    QMargins marginsFor(bool wide) const;
    int childWidth(int width, bool wide) const;

    QPointer<QWidget> m_child;
    QPointer<QWidget> m_window;
    int m_maxWidth = 480;
    bool m_wide = false;
};
