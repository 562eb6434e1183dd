#include "core/widgets/paragraph_label.h"

#include "core/l10n/reading_direction.h"
#include "core/theme/app_colors.h"

#include <QCache>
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
    // A row bound again to what it shows changes nothing.
    if (text == m_text)
        return;
    m_measured = {};
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ParagraphLabel::setLineHeight(qreal factor)
{
    m_lineHeight = factor;
    m_measured = {};
    updateGeometry();
    update();
}

void ParagraphLabel::setMaxLines(int lines)
{
    m_maxLines = lines;
    m_measured = {};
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

void ParagraphLabel::setDirectionFromText(bool fromText)
{
    if (m_directionFromText == fromText)
        return;
    m_directionFromText = fromText;
    m_measured = {};
    updateGeometry();
    update();
}

Qt::LayoutDirection ParagraphLabel::textDirection() const
{
    if (!m_directionFromText)
        return layoutDirection();
    return firstLetterDirection(m_text).value_or(layoutDirection());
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

namespace {

// Qt loads a font at whole pixels only, so a text of 12.5 pixels is laid out with the font at a
// whole multiple of its size and drawn with the painter scaled down by the same factor; whole
// sizes are laid out as they are.
struct ExactFont
{
    QFont font;
    qreal scale = 1; // layout units per logical pixel
    qreal pixelSize = 0;
};

ExactFont exactFont(const QFont &font)
{
    ExactFont exact{font, 1, AppFont::pixelSize(font)};
    if (exact.pixelSize <= 0) {
        exact.pixelSize = QFontMetricsF(font).height();
        return exact;
    }
    for (const qreal scale : {1, 2, 4, 8}) {
        exact.scale = scale;
        if (qAbs(exact.pixelSize * scale - qRound(exact.pixelSize * scale)) < 0.01)
            break;
    }
    if (exact.scale > 1 || font.pixelSize() <= 0)
        exact.font.setPixelSize(qMax(1, qRound(exact.pixelSize * exact.scale)));
    return exact;
}

// What decides where the lines of a text break; the line height and the line limit only decide
// how many of them show and where.
struct BreakKey
{
    QString text;
    QFont font;
    qreal width = 0;
    Qt::LayoutDirection reading = Qt::LeftToRight;
    bool operator==(const BreakKey &) const = default;
};

size_t qHash(const BreakKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.text, key.font, key.width, int(key.reading));
}

} // namespace

qreal ParagraphLabel::naturalWidth(const QString &text, const QFont &font)
{
    const ExactFont exact = exactFont(font);
    return QFontMetricsF(exact.font).horizontalAdvance(text) / exact.scale;
}

qreal ParagraphLabel::paint(QPainter *painter,
                            const QString &source,
                            const QFont &font,
                            const QRectF &rect,
                            qreal lineHeight,
                            int maxLines,
                            Qt::Alignment alignment,
                            Qt::LayoutDirection direction,
                            const QColor &color,
                            std::optional<Qt::LayoutDirection> textDirection)
{
    return paintLines(painter,
                      source,
                      font,
                      rect,
                      lineHeight,
                      maxLines,
                      alignment,
                      direction,
                      color,
                      textDirection.value_or(direction),
                      nullptr);
}

qreal ParagraphLabel::paintLines(QPainter *painter,
                                 const QString &source,
                                 const QFont &font,
                                 const QRectF &rect,
                                 qreal lineHeight,
                                 int maxLines,
                                 Qt::Alignment alignment,
                                 Qt::LayoutDirection direction,
                                 const QColor &color,
                                 Qt::LayoutDirection reading,
                                 QList<Line> *kept)
{
    if (source.isEmpty() || rect.width() <= 0)
        return 0;
    // The text engine takes only the Unicode separator as a line break; a plain "\n" from a
    // caller or from typed notes would otherwise run the lines together.
    QString text = source;
    text.replace(u'\n', QChar::LineSeparator);
    const ExactFont exact = exactFont(font);
    const qreal k = exact.scale;
    const QFontMetricsF fm(exact.font);
    const qreal step = std::ceil(exact.pixelSize * lineHeight);
    // The glyphs sit in the middle of each line box, as the text engine of the design does.
    const qreal glyphHeight = (fm.ascent() + fm.descent()) / k;
    const qreal glyphOffset = (step - glyphHeight) / 2;

    // A list measures its rows' texts before it makes their labels, which measure them again:
    // laying a text out is what costs, so the last few layouts are kept for whoever asks next.
    struct KeptLines
    {
        QList<Line> lines;
    };
    thread_local QCache<BreakKey, KeptLines> recent(256);
    const BreakKey key{source, exact.font, rect.width() * k, reading};

    QList<Line> lines;
    if (kept && !kept->isEmpty()) {
        lines = *kept;
    } else if (const KeptLines *found = recent.object(key)) {
        lines = found->lines;
        if (kept)
            *kept = lines;
    } else {
        QTextOption option;
        option.setTextDirection(reading);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        QTextLayout layout(text, exact.font);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(rect.width() * k);
            lines.append({line.textStart(), line.textLength()});
        }
        layout.endLayout();
        if (kept)
            *kept = lines;
        recent.insert(key, new KeptLines{lines});
    }

    const bool cut = maxLines > 0 && lines.size() > maxLines;
    if (cut)
        lines.resize(maxLines);
    const qreal height = step * lines.size();
    if (!painter)
        return height;

    painter->save();
    painter->translate(rect.topLeft());
    painter->scale(1 / k, 1 / k);
    painter->setFont(exact.font);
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
                                 rect.width() * k);
        } else {
            part = part.trimmed();
        }
        const QRectF lineRect(0, (i * step + glyphOffset) * k, rect.width() * k, glyphHeight * k);
        const int flags = int(Qt::TextSingleLine) | (Qt::AlignVCenter | horizontal).toInt();
        painter->setLayoutDirection(reading);
        painter->drawText(lineRect, flags, part);
    }
    painter->restore();
    return height;
}

int ParagraphLabel::heightForWidth(int width) const
{
    // Layouts ask again and again for the same width; laying the text out is what costs.
    const QMargins m = contentsMargins();
    if (m_measured.width == width && m_measured.margins == m)
        return m_measured.height;
    m_measured.lines.clear();
    const int height = qCeil(paintLines(nullptr,
                                        m_text,
                                        font(),
                                        QRectF(0, 0, width - m.left() - m.right(), 1e6),
                                        m_lineHeight,
                                        m_maxLines,
                                        m_alignment,
                                        layoutDirection(),
                                        {},
                                        textDirection(),
                                        &m_measured.lines))
                       + m.top() + m.bottom();
    m_measured.width = width;
    m_measured.margins = m;
    m_measured.height = height;
    return height;
}

QSize ParagraphLabel::sizeHint() const
{
    if (m_measured.hint.isValid() && m_measured.hintMargins == contentsMargins())
        return m_measured.hint;
    const int natural = qMin(qCeil(naturalWidth(m_text, font())) + 2, 480);
    // Measured apart from the width a layout asks for, which stays kept.
    const QMargins m = contentsMargins();
    const int height = qCeil(paint(nullptr,
                                   m_text,
                                   font(),
                                   QRectF(0, 0, natural - m.left() - m.right(), 1e6),
                                   m_lineHeight,
                                   m_maxLines,
                                   m_alignment,
                                   layoutDirection(),
                                   {},
                                   textDirection()))
                       + m.top() + m.bottom();
    m_measured.hint = QSize(natural, height);
    m_measured.hintMargins = m;
    return m_measured.hint;
}

QSize ParagraphLabel::minimumSizeHint() const
{
    return {40, 0};
}

void ParagraphLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // At the width measured last, its lines are painted as they were laid out.
    const bool measured = m_measured.width == width() && m_measured.margins == contentsMargins();
    paintLines(&p,
               m_text,
               font(),
               QRectF(contentsRect()),
               m_lineHeight,
               m_maxLines,
               m_alignment,
               layoutDirection(),
               currentColor(),
               textDirection(),
               measured ? &m_measured.lines : nullptr);
}

void ParagraphLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        m_measured = {};
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
