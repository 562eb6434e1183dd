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
// the other way). A screen reader reads each row made as the widget it is.
//
// One kind of row, of heights known without the list's width:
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
// Rows of several kinds (a section heading, a group header, a card, an empty-state line), each
// kind with its own pool, heights that follow the width, and rows that stay themselves across a
// reload:
//
//     enum Kind { Heading, Card };                                     // indexes into `make`
//     auto *list = new RecycledList(
//         {.make = {[](QWidget *p) -> QWidget * { return new SectionHeading(p); },
//                   [](QWidget *p) -> QWidget * { return new NoteCard(p); }},
//          .kind = [this](int index) { return int(m_rows[index].kind); },
//          .bind = [this](QWidget *row, int index) { ... },
//          .height = [this](int index, int width) { return m_rows[index].heightFor(width); },
//          .estimate = [this](int index, int) { return m_rows[index].usualHeight(); },
//          .key = [this](int index) { return m_rows[index].key; }},
//         parent);
//
// - `height` gives the height of row `index` when `width` wide (the row's width: the list's
//   less its margins). It is asked for every row at setCount and again when the width changes.
//   When measuring is dear (wrapped text), give `estimate` too: a cheap guess that stands for the
//   rows not shown yet; `height` is then asked only of the rows as they are made, and the list
//   corrects itself keeping in place the row at the top of the view.
// - `key` names the record a row shows. With it, setCount after a reload finds the rows made
//   earlier by their key: a row whose record is still there keeps its widget (bound again, the
//   focus left where it was) wherever the record moved to, and the row at the top of the view
//   stays where it was on screen. Without it, rows are matched by their index. In both cases a
//   reload that brings the same rows only binds the rows on screen again: nothing is made or laid
//   out anew, and the scroll position and the focus are kept.
// - A row that changes its height in place (a group that opens) is told with setCount too, after
//   the screen changed its rows. A group's children are best rows of their own after its header
//   (their kind, their key): they are then made only as they are shown, however many they are,
//   and Tab reaches them in order. A row that only grows (a card showing more lines) answers its
//   new height instead. Either way the view keeps in place what the user is looking at.
//
// A list on a plain background scrolls cheapest when its viewport paints that background itself:
// viewport()->setBackgroundRole() to the role of the colour behind it (QPalette::Window for a
// page; a viewport paints Base unless told) and viewport()->setAutoFillBackground(true). A step
// then moves what is painted and paints only what comes into view. Without it the list is
// transparent and a step repaints the whole view over what lies behind it.
//
// A row widget must not keep anything of a row it showed earlier: `bind` gives it all it shows.
// It makes all its controls when it is made (a control added later is not reached by Tab), or,
// when some come and go with what it shows (a strip of pictures), tells rowControlsChanged().
// A kind whose widget has no control at all is passed over by Tab without being made.
class RecycledList final : public QAbstractScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecycledList)

public:
    using MakeRow = std::function<QWidget *(QWidget *parent)>;
    using BindRow = std::function<void(QWidget *row, int index)>;
    using RowHeight = std::function<int(int index)>;
    using RowHeightForWidth = std::function<int(int index, int width)>;

    // What the list asks of its rows; `make`, `bind` and `height` are required.
    struct Rows
    {
        std::vector<MakeRow> make;               // one maker per kind of row
        std::function<int(int index)> kind = {}; // an index into `make`; all rows of kind 0 when unset
        BindRow bind = {};
        RowHeightForWidth height = {};
        RowHeightForWidth estimate = {};
        std::function<QString(int index)> key = {};
    };

    // One kind of row, of heights that do not depend on the width.
    RecycledList(MakeRow make, BindRow bind, RowHeight height, QWidget *parent = nullptr);
    explicit RecycledList(Rows rows, QWidget *parent = nullptr);
    ~RecycledList() override;

    // The rows changed: `count` rows now, every row on screen is bound again (and rows made
    // earlier that none is shown in now are deleted). Heights are asked again.
    void setCount(int count);
    int count() const { return int(m_heights.size()); }
    void setSpacing(int spacing);
    // Room around the rows inside the scrolled area (the bottom margin is below the last row).
    void setMargins(const QMargins &margins);

    // The widget showing row `index`, or nothing while that row is not made.
    QWidget *rowWidget(int index) const;
    // A made row whose controls came or went since it was made (in its bind, say): Tab walks
    // the controls it has now, in its own focus order.
    void rowControlsChanged(QWidget *row);
    // The rows made now (those on screen and one beyond each edge), in row order.
    QList<QWidget *> rowWidgets() const;
    // The row a widget of the list belongs to, or -1.
    int rowOf(const QWidget *widget) const;
    // Scrolls as little as needed for row `index` to be wholly in view.
    void scrollToRow(int index);
    // The top of row `index` in the scrolled area (margins included), or -1.
    int rowTop(int index) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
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
        int kind = 0;
        QString key;                       // of the record it was bound to, when the rows have keys
        QList<QPointer<QWidget>> controls; // in the row's own tab order
    };
    // The row at the top of the view and how far the view's top lies below that row's top.
    struct Anchor
    {
        int index = -1;
        int below = 0;
    };

    void measureAll();
    void measureInView();
    void restack(int from);
    void widthMaybeChanged();
    Anchor anchor() const;
    void scrollTo(int value);
    void matchRowsByKey();
    void bindRow(Row &row, int index);
    void updateRange();
    void placeRows(bool rebindAll = false);
    size_t makeRow(int kind);
    void collectControls(Row &row);
    static void showMadeChildren(QWidget *row);
    int kindOf(int index) const;
    int rowWidth() const;
    int rowHeight(int index) const;
    const Row *rowHolding(const QWidget *widget) const;
    QList<QWidget *> usableControls(const Row &row) const;
    bool focusRow(int index, bool first);
    bool leave(bool next);
    int rowAtY(int y) const;
    int rowInView(bool first) const;
    int contentHeight() const;

    Rows m_source;
    bool m_followsWidth = true;
    std::vector<int> m_heights;
    std::vector<bool> m_measured; // with an estimate: the rows whose height was asked
    std::vector<int> m_tops{0};   // top of each row from the first one's, and the end
    std::vector<Row> m_rows;
    std::vector<signed char> m_kindHasControls; // -1 while no row of the kind was made
    int m_width = -1;                           // the row width the heights were asked for
    int m_spacing = 0;
    QMargins m_margins;
    bool m_placing = false; // the list moves its own scroll bar: no placing from within
};
