#pragma once

#include <QAbstractScrollArea>
#include <QMargins>
#include <QPointer>

#include <functional>
#include <vector>

// A long vertical list that makes only the rows on screen: a small pool of row widgets, bound to
// the rows they show and bound again to others as the list scrolls. Two thousand patients cost
// about as many widgets as fit in the window. Rows are ordinary widgets, so every control of a
// row keeps its accessible name and is reached by keyboard: Tab walks the controls of a row and
// then of the next one, scrolling it into view, and leaves the list after the last row (Shift+Tab
// the other way).
//
//     auto *list = new RecycledList(
//         [](QWidget *parent) { return new PatientCard(parent); },            // make a row
//         [this](QWidget *row, int index) {                                  // show row `index`
//             static_cast<PatientCard *>(row)->bind(m_patients[index]);
//         },
//         [this](int index) { return PatientCard::heightFor(m_patients[index]); },
//         parent);
//     list->setSpacing(10);
//     list->setCount(m_patients.size()); // again after every change of the rows
//
// A row widget must not keep anything of a row it showed earlier: `bind` gives it all it shows.
// It makes all its controls when it is made (a control added later is not reached by Tab).
// Heights are asked for once per row at every setCount.
class RecycledList final : public QAbstractScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecycledList)

public:
    using MakeRow = std::function<QWidget *(QWidget *parent)>;
    using BindRow = std::function<void(QWidget *row, int index)>;
    using RowHeight = std::function<int(int index)>;

    RecycledList(MakeRow make, BindRow bind, RowHeight height, QWidget *parent = nullptr);
    ~RecycledList() override;

    // The rows changed: `count` rows now, every row on screen is bound again (and rows made
    // earlier that none is shown in now are deleted).
    void setCount(int count);
    int count() const { return int(m_tops.size()) - 1; }
    void setSpacing(int spacing);
    // Room around the rows inside the scrolled area (the bottom margin is below the last row).
    void setMargins(const QMargins &margins);

    // The widget showing row `index`, or nothing while that row is not made.
    QWidget *rowWidget(int index) const;
    // The rows made now (those on screen and one beyond each edge), in row order.
    QList<QWidget *> rowWidgets() const;
    // The row a widget of the list belongs to, or -1.
    int rowOf(const QWidget *widget) const;
    // Scrolls as little as needed for row `index` to be wholly in view.
    void scrollToRow(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QSize sizeHint() const override;

private:
    struct Row
    {
        QWidget *widget = nullptr;
        int index = -1;
        QList<QPointer<QWidget>> controls; // in the row's own tab order
    };

    void updateRange();
    void placeRows(bool rebindAll = false);
    size_t makeRow();
    const Row *rowHolding(const QWidget *widget) const;
    QList<QWidget *> usableControls(const Row &row) const;
    bool focusRow(int index, bool first);
    QWidget *neighbourOutside(bool next) const;
    int rowAtY(int y) const;
    int rowInView(bool first) const;
    int contentHeight() const;

    MakeRow m_make;
    BindRow m_bind;
    RowHeight m_height;
    std::vector<int> m_tops{0}; // top of each row from the first one's, and the end
    std::vector<Row> m_rows;
    int m_spacing = 0;
    QMargins m_margins;
};
