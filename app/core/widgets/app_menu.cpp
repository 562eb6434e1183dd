#include "core/widgets/app_menu.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/widgets/glyph_icon.h"

#include <QAction>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace {
constexpr char destructiveProperty[] = "quillaraDestructive";
}

AppMenu::AppMenu(QWidget *parent)
    : QMenu(parent)
{}

void AppMenu::paintEvent(QPaintEvent *event)
{
    QMenu::paintEvent(event);
    const QList<QAction *> all = actions();
    if (std::none_of(all.cbegin(), all.cend(), [](const QAction *a) { return isDestructive(a); }))
        return;
    if (!m_redPainter) {
        m_redPainter = new QMenu(this);
        m_redPainter->setObjectName(QStringLiteral("destructiveEntryPainter"));
    }
    const QString red = QColor::fromRgba(AppPalette::red).name();
    const QString sheet = QStringLiteral("QMenu { color: %1; }").arg(red);
    if (m_redPainter->styleSheet() != sheet)
        m_redPainter->setStyleSheet(sheet);
    m_redPainter->setFont(font());
    m_redPainter->ensurePolished();

    QPainter painter(this);
    const QColor surface = palette().color(QPalette::Window);
    for (QAction *action : all) {
        if (!isDestructive(action) || !action->isVisible())
            continue;
        const QRect row = actionGeometry(action);
        if (!event->rect().intersects(row))
            continue;
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        option.rect = row;
        painter.save();
        painter.setClipRect(row);
        // The plain entry drawn beneath goes first; the red one takes its place exactly.
        QStyleOption backdrop;
        backdrop.initFrom(this);
        backdrop.rect = rect();
        painter.fillRect(row, surface);
        style()->drawPrimitive(QStyle::PE_PanelMenu, &backdrop, &painter, this);
        m_redPainter->style()->drawControl(QStyle::CE_MenuItem, &option, &painter, m_redPainter);
        painter.restore();
    }
}

void AppMenu::markDestructive(QAction *action)
{
    action->setProperty(destructiveProperty, true);
}

bool AppMenu::isDestructive(const QAction *action)
{
    return action && action->property(destructiveProperty).toBool();
}

void AppMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    if (!isDestructive(action))
        return;
    const QColor red = QColor::fromRgba(AppPalette::red);
    for (const QPalette::ColorRole role :
         {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText}) {
        option->palette.setColor(QPalette::Active, role, red);
        option->palette.setColor(QPalette::Inactive, role, red);
    }
}

void popupAtButton(QMenu *menu, QWidget *button, MenuEdge edge, int gap)
{
    const QSize size = menu->sizeHint();
    const QRect box(button->mapToGlobal(QPoint(0, 0)), button->size());
    const bool rtl = button->layoutDirection() == Qt::RightToLeft;
    // The start edge is the left one left to right, the right one right to left.
    const bool alignLeft = (edge == MenuEdge::Start) != rtl;
    int left = alignLeft ? box.left() : box.left() + box.width() - size.width();
    if (const QWidget *window = button->window()) {
        const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
        left = std::clamp(left, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    }
    const QPoint at(left, box.bottom() + 1 + gap);
    // QMenu may take the point as its top right corner when it is laid out right to left; the
    // menu goes where it belongs either way.
    menu->popup(at);
    if (menu->pos() != at)
        menu->move(at);
}

void openRecordMenu(QToolButton *button,
                    const S &s,
                    const RecordMenuNames &names,
                    std::function<void()> onEdit,
                    std::function<void()> onDelete)
{
    constexpr Glyph pen{0xE3C9};
    constexpr Glyph bin{0xE872};
    auto *menu = new AppMenu(button);
    menu->setObjectName(names.menu);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *edit = menu->addAction(glyphIcon(pen, AppColors::fg(button), 18), s(u"edit"));
    edit->setObjectName(names.edit);
    QAction *remove = menu->addAction(glyphIcon(bin, QColor::fromRgba(AppPalette::red), 18),
                                      s(u"delete"));
    remove->setObjectName(names.remove);
    AppMenu::markDestructive(remove);
    QObject::connect(edit, &QAction::triggered, button, std::move(onEdit));
    QObject::connect(remove, &QAction::triggered, button, std::move(onDelete));
    popupAtButton(menu, button, MenuEdge::End);
}
