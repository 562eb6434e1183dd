#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

// A round initials badge for a patient: a pale-gold to gold gradient with up to two letters in
// Poppins, sized with its diameter.
class QPainter;

class PatientAvatar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PatientAvatar)

public:
    PatientAvatar(const QString &name, qreal size, QWidget *parent = nullptr);

    void setName(const QString &name);
    QString initials() const { return m_initials; }

    // The first letters of the first two words of the trimmed name, upper-cased.
    static QString initialsOf(const QString &name);
    // The badge in `circle` with `initials`, in `font` (Poppins at 0.32 of the diameter, bold, as
    // initialsFont() gives it): for a row that paints the avatar itself.
    static QFont initialsFont(qreal size);
    static void paint(QPainter &p, const QRectF &circle, const QFont &font, const QString &initials);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initials;
    qreal m_size = 40;
};
