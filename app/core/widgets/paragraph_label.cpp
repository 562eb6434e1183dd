#include "core/widgets/paragraph_label.h"

#include "core/theme/app_colors.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

ParagraphLabel::ParagraphLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
}

void ParagraphLabel::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ParagraphLabel::setLineHeight(qreal factor)
{
    m_lineHeight = factor;
    updateGeometry();
    update();
}

void ParagraphLabel::setMaxLines(int lines)
{
    m_maxLines = lines;
    updateGeometry();
    update();
}

void ParagraphLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ParagraphLabel::setTextRole(TextRole role)
{
    m_role = role;
    m_color.reset();
    update();
}

void ParagraphLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QColor ParagraphLabel::currentColor() const
{
    if (m_color)
        return *m_color;
    const AppTheme &theme = AppTheme::current();
    switch (m_role) {
    case TextRole::Body:
        return theme.fg();
    case TextRole::Muted:
        return theme.fgMuted();
    case TextRole::Heading:
        return theme.heading();
    case TextRole::Error:
        return theme.scheme.error;
    case TextRole::OnPrimary:
        return theme.scheme.onPrimary;
    }
    return theme.fg();
}

qreal ParagraphLabel::paint(QPainter *painter,
                            const QString &source,
                            const QFont &font,
                            const QRectF &rect,
                            qreal lineHeight,
                            int maxLines,
                            Qt::Alignment alignment,
                            Qt::LayoutDirection direction,
                            const QColor &color)
{
    if (source.isEmpty() || rect.width() <= 0)
        return 0;
    // The text engine takes only the Unicode separator as a line break; a plain "\n" from a
    // caller or from typed notes would otherwise run the lines together.
    QString text = source;
    text.replace(u'\n', QChar::LineSeparator);
    const QFontMetricsF fm(font);
    const qreal pixelSize = font.pixelSize() > 0 ? font.pixelSize() : fm.height();
    const qreal step = std::ceil(pixelSize * lineHeight);
    // The glyphs sit in the middle of each line box, as the text engine of the design does.
    const qreal glyphOffset = (step - (fm.ascent() + fm.descent())) / 2;

    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);

    struct Line
    {
        int start;
        int length;
        qreal width;
    };
    QList<Line> lines;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        lines.append({line.textStart(), line.textLength(), line.naturalTextWidth()});
    }
    layout.endLayout();

    const bool cut = maxLines > 0 && lines.size() > maxLines;
    if (cut)
        lines.resize(maxLines);
    const qreal height = step * lines.size();
    if (!painter)
        return height;

    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    // Resolved to an absolute side here: the painter would mirror a bare AlignRight back to the
    // left in a right-to-left layout.
    const Qt::Alignment horizontal = (alignment & Qt::AlignHCenter)
                                         ? Qt::Alignment(Qt::AlignHCenter)
                                         : QStyle::visualAlignment(direction,
                                                                   alignment
                                                                       & Qt::AlignHorizontal_Mask);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString part = text.mid(lines[i].start, lines[i].length);
        if (cut && i == lines.size() - 1) {
            part = fm.elidedText(text.mid(lines[i].start).simplified(),
                                 Qt::ElideRight,
                                 rect.width());
        } else {
            part = part.trimmed();
        }
        const QRectF lineRect(rect.left(),
                              rect.top() + i * step + glyphOffset,
                              rect.width(),
                              fm.ascent() + fm.descent());
        const int flags = int(Qt::TextSingleLine) | (Qt::AlignVCenter | horizontal).toInt();
        painter->setLayoutDirection(direction);
        painter->drawText(lineRect, flags, part);
    }
    painter->restore();
    return height;
}

int ParagraphLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return qCeil(paint(nullptr,
                       m_text,
                       font(),
                       QRectF(0, 0, width - m.left() - m.right(), 1e6),
                       m_lineHeight,
                       m_maxLines,
                       m_alignment,
                       layoutDirection(),
                       {}))
           + m.top() + m.bottom();
}

QSize ParagraphLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    const int natural = qMin(fm.horizontalAdvance(m_text) + 2, 480);
    return {natural, heightForWidth(natural)};
}

QSize ParagraphLabel::minimumSizeHint() const
{
    return {40, 0};
}

void ParagraphLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(&p,
          m_text,
          font(),
          QRectF(contentsRect()),
          m_lineHeight,
          m_maxLines,
          m_alignment,
          layoutDirection(),
          currentColor());
}

void ParagraphLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        updateGeometry();
    QWidget::changeEvent(event);
}
