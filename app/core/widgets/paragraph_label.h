#pragma once

#include "core/theme/app_theme.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMargins>
#include <QString>
#include <QTextOption>
#include <QWidget>

#include <optional>

class QPainter;

// Plain text set with a line height of its own (QLabel uses the font's, which for Cairo is very
// loose) and an optional line limit with an ellipsis on the last line. Text from the server or
// the user is never read as markup here.
class ParagraphLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ParagraphLabel)

public:
    explicit ParagraphLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    // A multiple of the font's pixel size, e.g. 1.45.
    void setLineHeight(qreal factor);
    void setMaxLines(int lines); // 0: no limit
    // Horizontal alignment in the reading direction: Qt::AlignLeading or Qt::AlignHCenter.
    void setAlignment(Qt::Alignment alignment);
    // The colour: a role of the theme in force (the default, body text) or a fixed colour.
    void setTextRole(TextRole role);
    // Text from the server or a user: each paragraph reads in the direction of its own first
    // letter (a Latin sentence on an Arabic page ends with its full stop on the right), still
    // aligned to the page's side.
    void setDirectionFromText(bool fromText);
    void setColor(const QColor &color);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Lays out and paints `text` into `rect` the same way, at the font's exact size (a fractional
    // one too, see AppFont); returns the height used. With a null painter it only measures.
    static qreal paint(QPainter *painter,
                       const QString &text,
                       const QFont &font,
                       const QRectF &rect,
                       qreal lineHeight,
                       int maxLines,
                       Qt::Alignment alignment,
                       Qt::LayoutDirection direction,
                       const QColor &color,
                       std::optional<Qt::LayoutDirection> textDirection = std::nullopt);
    // The width of `text` on one line, at the font's exact size.
    static qreal naturalWidth(const QString &text, const QFont &font);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // A line of a laid-out text: where it starts in the text and how long it is.
    struct Line
    {
        int start = 0;
        int length = 0;
    };
    // paint(), with the lines of an earlier layout of the same text at the same width when
    // `lines` holds some; when it holds none, they are laid out and kept there.
    static qreal paintLines(QPainter *painter,
                            const QString &source,
                            const QFont &font,
                            const QRectF &rect,
                            qreal lineHeight,
                            int maxLines,
                            Qt::Alignment alignment,
                            Qt::LayoutDirection direction,
                            const QColor &color,
                            Qt::LayoutDirection reading,
                            QList<Line> *lines);
    QColor currentColor() const;
    Qt::LayoutDirection textDirection() const;

    QString m_text;
    qreal m_lineHeight = 1.35;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeading;
    TextRole m_role = TextRole::Body;
    bool m_directionFromText = false;
    std::optional<QColor> m_color;
    // The last width a layout asked for, its height and its lines (painted at that width without
    // laying the text out again), and the size hint: laying the text out is what costs, and
    // layouts ask again and again.
    struct Measured
    {
        int width = -1;
        QMargins margins;
        int height = 0;
        QList<Line> lines;
        QSize hint; // invalid until asked
        QMargins hintMargins;
    };
    mutable Measured m_measured;
};
