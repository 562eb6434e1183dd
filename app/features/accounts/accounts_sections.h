#pragma once

#include "core/l10n/app_strings.h"
#include "features/accounts/accounts_rules.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
struct Glyph;
class QLabel;

// The building blocks of the clinic accounts page: a currency's summary board, the titled
// section cards, their rows and the laboratory groups. Each row is made from the row model of
// AccountsRules in one place, so a list view can later take the rows over.
namespace AccountsSections {

QWidget *summaryBoard(const S &s, const QJsonObject &data, const QString &currency, QWidget *parent);

// A card with a gold icon and its title, then the rows, or the empty message (and picture) when
// there are none.
QWidget *section(const QString &name,
                 Glyph glyph,
                 const QString &title,
                 const QList<QWidget *> &rows,
                 const QString &emptyMessage,
                 const QString &emptyPicture,
                 QWidget *parent);

// One row of the income, expenses or debts section; with `onDelete` a red delete button.
QWidget *line(const S &s,
              Glyph glyph,
              const AccountsRules::Line &row,
              std::function<void()> onDelete,
              QWidget *parent);

} // namespace AccountsSections

// A laboratory group: its header (tapped to open or close it) with the Settle button, and, when
// open, the panel of its patients.
class LabGroupView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabGroupView)

public:
    LabGroupView(const S &s, AccountsRules::LabGroup group, bool open, QWidget *parent = nullptr);
    ~LabGroupView() override;

    const AccountsRules::LabGroup &group() const { return m_group; }
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    QAbstractButton *header() const { return m_header; }
    QAbstractButton *settleButton() const { return m_settle; }

Q_SIGNALS:
    void toggled(const QString &key);
    void settle(const AccountsRules::LabGroup &group);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildHeader(const S &s);
    QWidget *buildSettle(const S &s);
    QWidget *buildPanel(const S &s);
    void refreshChevron();

    AccountsRules::LabGroup m_group;
    bool m_open = false;
    QAbstractButton *m_header = nullptr;
    QLabel *m_chevron = nullptr;
    QAbstractButton *m_settle = nullptr;
    QWidget *m_panel = nullptr;
};
