#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

class SoftCard;
struct Glyph;

// A figure on a soft card: a gold icon, the value (large, heading colour) and its label (small,
// muted). The home dashboard's tiles are tappable (click, Space or Enter); the analytics page's
// are not.
class DashboardTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardTile)

public:
    DashboardTile(Glyph glyph, bool tappable, QWidget *parent = nullptr);
    ~DashboardTile() override;

    void setValue(const QString &value);
    void setLabel(const QString &label);
    QString value() const;
    QString label() const;

Q_SIGNALS:
    void tapped();

private:
    void refreshAccessibleName();

    SoftCard *m_card = nullptr;
    QLabel *m_value = nullptr;
    QLabel *m_label = nullptr;
};
