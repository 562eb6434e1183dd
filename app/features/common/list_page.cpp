/*
 * Builds the shared frame of the list pages: an optional centred heading, a width-clamped column
 * for the content, and the toolbar's filter button, whose funnel colour shows whether a filter is
 * active. When both are added to one layout, the heading added first sits above the column.
 */
#include "features/common/list_page.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/glyph_icon.h"
#include "features/common/shell_layout.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int wideMaxWidth = 1120;
constexpr QMargins widePadding{28, 16, 28, 0};
constexpr Glyph filterGlyph{0xEF4F}; // the toolkit's funnel

} // namespace

QLabel *ListPage::addHeading(QWidget *page, QVBoxLayout *layout, const QString &objectName)
{
    // The search starts at the page's parent when there is one, else at the page itself, and
    // ShellLayout::maybeOf checks that widget and then each ancestor.
    const QWidget *context = page->parentWidget() ? page->parentWidget() : page;
    // Inside the shell no label is made and the caller gets null.
    if (ShellLayout::inShellOf(context))
        return nullptr;
    auto *title = new QLabel(page);
    title->setObjectName(objectName);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(AppFont::cairo(18, 700));
    title->setContentsMargins(16, 12, 16, 12);
    setTextRole(title, TextRole::Heading);
    layout->addWidget(title);
    return title;
}

QVBoxLayout *ListPage::addColumn(QWidget *page, QVBoxLayout *layout, const QString &objectName)
{
    auto *body = new QWidget;
    body->setObjectName(objectName);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The clamp holds `body` at most 1120 wide with the wide padding, and the second margins
    // passed are empty.
    auto *clamp = new DesktopClamp(body, wideMaxWidth, std::nullopt, page);
    clamp->setPaddings(widePadding, QMargins());
    // Stretch 1 gives the column whatever height is left under the heading.
    layout->addWidget(clamp, 1);
    return column;
}

OutlineBtn *ListPage::filterButton()
{
    // The button starts with no text.
    auto *button = new OutlineBtn(QString());
    button->setObjectName(u"filterButton"_s);
    button->setFixedHeight(40);
    return button;
}

void ListPage::showFiltersActive(OutlineBtn *button, bool active)
{
    const QColor color = active ? QColor::fromRgba(AppPalette::darkGold)
                                : AppColors::fgMuted(button);
    button->setIcon(glyphIcon(filterGlyph, color, 16));
    // The property is stored for the style sheet's selectors, while the icon colour is set
    // directly above.
    button->setProperty("filtersActive", active);
}
