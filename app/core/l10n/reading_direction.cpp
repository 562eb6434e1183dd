#include "core/l10n/reading_direction.h"

QString inInterfaceDirection(const QString &text, bool isAr)
{
    if (text.isEmpty())
        return text;
    // The right-to-left and left-to-right marks: invisible, and strong letters of their side.
    return QChar(isAr ? 0x200F : 0x200E) + text;
}

std::optional<Qt::LayoutDirection> firstLetterDirection(const QString &text)
{
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return std::nullopt;
}
