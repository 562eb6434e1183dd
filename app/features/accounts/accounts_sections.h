#pragma once

#include "core/l10n/app_strings.h"
#include "features/accounts/accounts_rules.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QVBoxLayout;
class EmptyState;
class AccountsGlyphRoom;
class AccountsPaintedText;

// The rows of the clinic accounts page, as the page's one list shows them: a currency's summary
// board, and the pieces of the section cards (a heading, a line of income, expenses or debts, a
// laboratory group, an empty message). Every row is made once and bound to row after row as
// the list scrolls: bind() gives it everything it shows. A row draws its own slice of its card
// (the rounded top on the first row, the rounded bottom on the last) and the gap below a card,
// so that the cards look whole however the list cuts them.
namespace AccountsSections {

// Room inside a card, between its rows, and between two cards.
inline constexpr int cardPadding = 16;
inline constexpr int rowSpacing = 10;
inline constexpr int cardGap = 16;

// The object name of a section's heading row ("incomeSection", ...), also given to its rows as
// their "section" property.
QString sectionName(AccountsRules::Section section);

} // namespace AccountsSections

// How wide a line's or a closed group's texts are, worked out once for the row whatever the
// width it is measured at: a bound from above from the widths of their characters, and, only
// when the bound leaves it in doubt, the width of the texts as laid out (-1: not worked out).
struct AccountsTextWidths
{
    int bound = -1;
    int exact = -1;
    int variant = -1; // a line's shape (AccountsRowHeights), read with its bound
};

// A row's slice of a card: its background, the room around its content, the gap below the card.
class AccountsRowView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountsRowView)

public:
    explicit AccountsRowView(QWidget *parent = nullptr);
    ~AccountsRowView() override;

    // Where the row sits in its card, from the row's own model.
    void setSlice(const AccountsRules::Row &row);

protected:
    QVBoxLayout *content() const { return m_content; }
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_content = nullptr;
    bool m_top = false;
    bool m_bottom = false;
    int m_gap = 0;
};

// A currency's summary board: income and expenses, lab costs and debts, then the net profit.
class AccountsBoardRow final : public AccountsRowView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountsBoardRow)

public:
    explicit AccountsBoardRow(QWidget *parent = nullptr);
    ~AccountsBoardRow() override;

    void bind(const S &s, const QJsonObject &data, const AccountsRules::Row &row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The texts are painted by the board and its figures' boxes (accounts_sections.cpp).
    struct Metric
    {
        QWidget *box = nullptr;
        AccountsPaintedText *caption = nullptr;
        AccountsPaintedText *value = nullptr;
    };
    AccountsPaintedText *m_title = nullptr;
    QList<Metric> m_metrics;
};

// A section's heading: its gold icon and its title.
class AccountsHeadingRow final : public AccountsRowView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountsHeadingRow)

public:
    explicit AccountsHeadingRow(QWidget *parent = nullptr);
    ~AccountsHeadingRow() override;

    void bind(const S &s, const AccountsRules::Row &row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Painted by the row (accounts_sections.cpp).
    std::unique_ptr<AccountsGlyphRoom> m_icon;
    AccountsPaintedText *m_title = nullptr;
};

// A section with no rows: its empty message (and picture).
class AccountsEmptyRow final : public AccountsRowView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountsEmptyRow)

public:
    explicit AccountsEmptyRow(QWidget *parent = nullptr);
    ~AccountsEmptyRow() override;

    void bind(const S &s, const AccountsRules::Row &row);

private:
    EmptyState *m_empty = nullptr;
};

// One row of the income, expenses or debts section; an expense with an id has a red delete
// button.
class AccountsLineRow final : public AccountsRowView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountsLineRow)

public:
    explicit AccountsLineRow(QWidget *parent = nullptr);
    ~AccountsLineRow() override;

    void bind(const S &s, const AccountsRules::Row &row);
    // How wide the row's texts and amount may be, together, at `width` before a text wraps:
    // measured on this row bound to empty texts, which the layout's stretch gives all the room
    // that the icon and the button leave.
    int textRoom(const S &s, bool removable, int width);
    // The bound of a line's texts' width from their pieces (AccountsRules::linePieces).
    int widthBound(const AccountsRules::LinePieces &pieces) const;
    // Whether the row's texts and amount take at most `room` (measured without laying out),
    // by `widths.bound` first; the exact width worked out of the texts is kept in `widths`.
    bool fits(const S &s, const AccountsRules::Row &row, int room, AccountsTextWidths &widths) const;

Q_SIGNALS:
    // `expense` names it for the confirmation (AccountsRules::expenseSummary).
    void deleteRequested(qint64 id, const QString &expense);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void show(const S &s, const AccountsRules::Row &row, const AccountsRules::Line &line);

    QWidget *m_box = nullptr;
    // The glyph, the title and the amount are painted by the row; the subtitle wraps.
    std::unique_ptr<AccountsGlyphRoom> m_icon;
    AccountsPaintedText *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    AccountsPaintedText *m_amount = nullptr;
    QAbstractButton *m_delete = nullptr;
    std::optional<qint64> m_deleteId;
    QString m_deleteSummary;
};

// A laboratory group: its header (clicked, or Enter, to open or close it) with the Settle
// button, and, when open, the panel of its patients.
class LabGroupView final : public AccountsRowView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabGroupView)

public:
    explicit LabGroupView(QWidget *parent = nullptr);
    ~LabGroupView() override;

    void bind(const S &s, const AccountsRules::Row &row, bool open);
    // How wide the header's texts may be at `width` before the status wraps, measured on this
    // group bound to an empty status (the texts' stretch gives them all the room there is); and
    // whether a group's texts take at most `room`.
    int textRoom(const S &s, bool settleable, int width);
    bool fits(const S &s, const AccountsRules::Row &row, int room, AccountsTextWidths &widths) const;

    const AccountsRules::LabGroup &group() const { return m_group; }
    bool isOpen() const { return m_open; }
    QAbstractButton *header() const { return m_header; }
    QAbstractButton *settleButton() const { return m_settle; }

Q_SIGNALS:
    void toggled(const QString &key);
    void settle(const AccountsRules::LabGroup &group);

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildHeader();
    void buildSettle();
    void fillPanel(const S &s);
    void refreshLook();

    AccountsRules::LabGroup m_group;
    bool m_open = false;
    QWidget *m_box = nullptr;
    QAbstractButton *m_header = nullptr;
    QLabel *m_chevron = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_status = nullptr;
    QAbstractButton *m_settle = nullptr;
    QWidget *m_panel = nullptr;
};

// The height of each kind of row at a width, from one hidden row of each kind bound in turn.
// A line or a closed group whose texts fit on one line has the height of any other such row,
// measured once per width, language and theme for every page; only rows whose texts wrap are
// measured one by one.
class AccountsRowHeights final
{
    Q_DISABLE_COPY_MOVE(AccountsRowHeights)

public:
    // The rows are made hidden under `host`, so that they take its look.
    explicit AccountsRowHeights(QWidget *host);
    ~AccountsRowHeights();

    // `widths` keeps what is worked out of the row's texts for its next measure, at any width.
    int height(const S &s,
               const QJsonObject &data,
               const AccountsRules::Row &row,
               bool open,
               int width,
               AccountsTextWidths &widths);
    // Forgets what was measured, on every page: after a change of the session.
    static void clear();

private:
    int measure(AccountsRowView *view, int width) const;
    int room(const S &s, int variant, int width);

    QWidget *m_host = nullptr;
    AccountsBoardRow *m_board = nullptr;
    AccountsHeadingRow *m_heading = nullptr;
    AccountsEmptyRow *m_empty = nullptr;
    AccountsLineRow *m_line = nullptr;
    LabGroupView *m_group = nullptr;
};
