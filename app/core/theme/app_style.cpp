#include "core/theme/app_style.h"

#include <QLabel>
#include <QPainter>
#include <QStyleFactory>

using namespace Qt::StringLiterals;

namespace {

constexpr int forcedDirections = Qt::TextForceLeftToRight | Qt::TextForceRightToLeft;

bool hasStrongLetter(const QString &text)
{
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirL:
        case QChar::DirR:
        case QChar::DirAL:
            return true;
        default:
            break;
        }
    }
    return false;
}

// The widget a painter paints, when it paints one (also while it is grabbed into a picture).
const QWidget *paintedWidget(const QPainter *painter)
{
    const QPaintDevice *device = painter->device();
    if (!device || device->devType() != QInternal::Widget)
        return nullptr;
    return static_cast<const QWidget *>(device);
}

} // namespace

AppStyle::AppStyle()
    : QProxyStyle(QStyleFactory::create(u"Fusion"_s))
{
    setObjectName(u"appStyle"_s);
}

Qt::LayoutDirection AppStyle::textDirection(const QString &text, Qt::LayoutDirection direction)
{
    return hasStrongLetter(text) ? direction : Qt::LeftToRight;
}

int AppStyle::lineFlags(const QString &text, Qt::LayoutDirection direction)
{
    return int(visualAlignment(direction, Qt::AlignLeft)) | Qt::AlignVCenter
           | (textDirection(text, direction) == Qt::RightToLeft ? Qt::TextForceRightToLeft
                                                                : Qt::TextForceLeftToRight);
}

void AppStyle::drawItemText(QPainter *painter,
                            const QRect &rect,
                            int flags,
                            const QPalette &palette,
                            bool enabled,
                            const QString &text,
                            QPalette::ColorRole textRole) const
{
    // Only a caller that forced a direction chose one from the text (QLabel does); every other
    // text already follows the painter, whose direction is the interface's.
    if (flags & forcedDirections) {
        const QWidget *widget = paintedWidget(painter);
        const Qt::LayoutDirection base = widget ? widget->layoutDirection()
                                                : painter->layoutDirection();
        flags &= ~forcedDirections;
        flags |= textDirection(text, base) == Qt::RightToLeft ? Qt::TextForceRightToLeft
                                                              : Qt::TextForceLeftToRight;
        // The label resolved its leading or trailing side with the text's direction too.
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            flags &= ~int(Qt::AlignHorizontal_Mask | Qt::AlignAbsolute);
            flags |= int(visualAlignment(base, label->alignment() & Qt::AlignHorizontal_Mask));
        }
    }
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
}
