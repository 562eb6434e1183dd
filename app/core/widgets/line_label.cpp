#include "core/widgets/line_label.h"

#include <QFontMetrics>
#include <QHash>
#include <QStyle>

namespace {

struct MeasureKey
{
    QFont font;
    int flags = 0;
    QString text;

    bool operator==(const MeasureKey &other) const
    {
        return flags == other.flags && text == other.text && font == other.font;
    }
};

size_t qHash(const MeasureKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.font, key.flags, key.text);
}

// Texts of every label of the interface thread; emptied when full, as a list of new records
// brings texts never seen again.
QHash<MeasureKey, QSize> &measured()
{
    static QHash<MeasureKey, QSize> sizes;
    return sizes;
}

constexpr qsizetype measuredMost = 4096;

} // namespace

LineLabel::LineLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

LineLabel::LineLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

LineLabel::~LineLabel() = default;

bool LineLabel::isOneLine() const
{
    // A label whose text was never set is measured by QLabel as an average letter.
    return !text().isEmpty() && textFormat() == Qt::PlainText && !wordWrap() && pixmap().isNull()
           && frameWidth() == 0 && margin() == 0 && indent() <= 0 && contentsMargins().isNull()
           && !buddy() && minimumWidth() == 0 && minimumHeight() == 0
           && !text().contains(QLatin1Char('\n'));
}

// QLabel measures a line as the bounding box of its text laid out 2000 pixels wide, without the
// centring that would round; the wide and the narrow measure it takes for its minimum come out
// the same for a line that does not wrap.
QSize LineLabel::lineSize() const
{
    const QString shown = text();
    const Qt::LayoutDirection direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags = int(QStyle::visualAlignment(direction, alignment()))
                      & ~int(Qt::AlignVCenter | Qt::AlignHCenter);
    MeasureKey key{font(), flags, shown};
    QHash<MeasureKey, QSize> &sizes = measured();
    if (const auto found = sizes.constFind(key); found != sizes.constEnd())
        return *found;
    const QSize size = fontMetrics().boundingRect(0, 0, 2000, 2000, flags, shown).size();
    if (sizes.size() >= measuredMost)
        sizes.clear();
    sizes.insert(std::move(key), size);
    return size;
}

QSize LineLabel::sizeHint() const
{
    ensurePolished();
    return isOneLine() ? lineSize() : QLabel::sizeHint();
}

QSize LineLabel::minimumSizeHint() const
{
    ensurePolished();
    return isOneLine() ? lineSize() : QLabel::minimumSizeHint();
}
