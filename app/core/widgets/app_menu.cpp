#include "core/widgets/app_menu.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/widgets/glyph_icon.h"

#include <QAccessible>
#include <QAccessibleApplication>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {
constexpr char destructiveProperty[] = "quillaraDestructive";

// Qt's application node lists the top-level windows but leaves every popup out, so a screen
// reader walking down from the application never meets an open menu or its entries. This node
// lists the open menus as well, after the windows, and while one is open its highlighted entry
// (or the menu itself) is where the focus is.
class ApplicationWithMenus final : public QAccessibleApplication
{
public:
    int childCount() const override { return int(roots().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QObjectList all = roots();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index])
                                                : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(roots().indexOf(child->object())) : -1;
    }

    QAccessibleInterface *focusChild() const override
    {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(menu);
            for (int i = 0; face && menu->activeAction() && i < face->childCount(); ++i) {
                QAccessibleInterface *entry = face->child(i);
                if (entry && entry->object() == menu->activeAction())
                    return entry;
            }
            return face;
        }
        return QAccessibleApplication::focusChild();
    }

private:
    static QObjectList roots()
    {
        QObjectList windows;
        QObjectList menus;
        const QWindowList all = QGuiApplication::topLevelWindows();
        for (QWindow *window : all) {
            if (window->type() == Qt::Desktop)
                continue;
            QAccessibleInterface *root = window->accessibleRoot();
            QObject *object = root ? root->object() : nullptr;
            if (!object)
                continue;
            if (window->type() != Qt::Popup)
                windows.append(object);
            else if (auto *menu = qobject_cast<QMenu *>(object); menu && menu->isVisible())
                menus.append(object);
        }
        return windows + menus;
    }
};

QAccessibleInterface *applicationFactory(const QString &, QObject *object)
{
    if (object && object == QCoreApplication::instance())
        return new ApplicationWithMenus;
    return nullptr;
}

// Before anything asks for the application's node: Qt keeps the first node it made.
void installApplicationNode()
{
    QAccessible::installFactory(applicationFactory);
}
Q_COREAPP_STARTUP_FUNCTION(installApplicationNode)
} // namespace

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

void AppMenu::keyPressEvent(QKeyEvent *event)
{
    // Qt's styles take Space in a menu only where the platform does; a menu of ours takes it as
    // it takes Enter, as every other control of the program does.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        return QMenu::keyPressEvent(&enter);
    }
    QMenu::keyPressEvent(event);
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
    // A screen reader names the menu after what opened it ("More", "Profile", the drop-down's
    // label); its entries name themselves.
    if (menu->accessibleName().isEmpty())
        menu->setAccessibleName(button->toolTip().isEmpty() ? button->accessibleName()
                                                            : button->toolTip());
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
