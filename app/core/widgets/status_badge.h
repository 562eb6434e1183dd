#pragma once

#include <QString>
#include <QWidget>

// A pill with a status text, coloured by the status key alone: green for "completed", red for
// "debt" and "cancelled", amber for everything else ("in_progress", "scheduled", "rescheduled").
class StatusBadge final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusBadge)

public:
    StatusBadge(const QString &label, const QString &statusKey, QWidget *parent = nullptr);

    void setStatus(const QString &label, const QString &statusKey);
    QString label() const { return m_label; }
    QString statusKey() const { return m_key; }

    struct Colors
    {
        QRgb background;
        QRgb text;
    };
    static Colors colorsFor(QStringView statusKey);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_key;
};
