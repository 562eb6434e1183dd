/*
 * Builds the labels and the scrolling form body shared by the profile, settings, clinics and
 * support pages, each in the Cairo font.
 */
#include "features/more/more_widgets_p.h"

#include "core/theme/app_theme.h"
#include "core/widgets/form_width.h"
#include "core/widgets/paragraph_label.h"

#include <QScrollArea>

namespace MoreWidgets {

QLabel *textLabel(const QString &text, int size, int weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text, so a text containing markup shows literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(AppFont::cairo(size, weight));
    return label;
}

ParagraphLabel *serverText(const QString &text, int size, int weight, TextRole role, QWidget *parent)
{
    auto *label = new ParagraphLabel(text, parent);
    label->setFont(AppFont::cairo(size, weight));
    label->setLineHeight(1.4);
    label->setTextRole(role);
    return label;
}

QScrollArea *formScroll(QWidget *column, int maxWidth, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // FormWidth wraps the column and holds it to maxWidth.
    auto *width = new FormWidth(column, maxWidth);
    scroll->setWidget(width);
    // Neither the wrapper nor the viewport fills its background, so the page background shows
    // through.
    width->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

} // namespace MoreWidgets
