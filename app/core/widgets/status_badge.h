#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

// A pill with a status text, coloured by the status key alone: green for "completed", red for
// "debt" and "cancelled", amber for everything else ("in_progress", "scheduled", "rescheduled").
class QPainter;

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
    // The badge's font, and its size and look for a label in it: for a row that paints the
    // badge itself.
    static QFont labelFont();
    static QSize sizeFor(const QFont &font, const QString &label);
    static void paint(QPainter &p,
                      const QRectF &pill,
                      const QFont &font,
                      const QString &label,
                      QStringView statusKey);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_key;
};
