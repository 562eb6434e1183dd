/*
 * Turns a patient's name into at most two upper-cased initials and paints them on a gold gradient
 * circle of a set diameter. The widget keeps only the diameter and the initials. setName
 * recomputes the initials and the accessible name. paintEvent centres the circle in the widget and
 * passes it to the static paint(), which a row can also call with initialsFont() to draw the same
 * badge without a widget.
 */
#include "core/widgets/patient_avatar.h"

#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

PatientAvatar::PatientAvatar(const QString &name, qreal size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    // A fractional diameter rounds up: 36.5 gives a 37 by 37 widget, and paintEvent centres the
    // 36.5 circle in it with 0.25 left over on each side.
    const int side = qCeil(size);
    setFixedSize(side, side);
    setName(name);
}

void PatientAvatar::setName(const QString &name)
{
    m_initials = initialsOf(name);
    setAccessibleName(name.trimmed());
    update();
}

QString PatientAvatar::initialsOf(const QString &name)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    QString initials;
    // Only the first two words count, so "jo el ko" gives "JE". An empty or blank name gives an
    // empty string, and paint() then draws the circle with no text.
    for (qsizetype i = 0; i < words.size() && i < 2; ++i) {
        const QString &word = words.at(i);
        // A letter outside the basic plane is two UTF-16 units; keep it whole.
        const qsizetype length = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
        initials += word.left(length);
    }
    return initials.toUpper();
}

QSize PatientAvatar::sizeHint() const
{
    const int side = qCeil(m_size);
    return {side, side};
}

QFont PatientAvatar::initialsFont(qreal size)
{
    return AppFont::poppins(0.32 * size, 700);
}

void PatientAvatar::paint(QPainter &p,
                          const QRectF &circle,
                          const QFont &font,
                          const QString &initials)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from left to right in both directions, as a picture would.
    QLinearGradient gradient(circle.topLeft(), circle.topRight());
    gradient.setColorAt(0, QColor::fromRgba(AppPalette::paleGold));
    gradient.setColorAt(1, QColor::fromRgba(AppPalette::gold));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(circle);
    if (!initials.isEmpty()) {
        p.setFont(font);
        p.setPen(QColor::fromRgba(AppPalette::darkestGreen));
        p.drawText(circle, Qt::AlignCenter | Qt::TextSingleLine, initials);
    }
    p.restore();
}

void PatientAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF circle((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    paint(p, circle, initialsFont(m_size), m_initials);
}
