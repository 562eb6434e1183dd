/*
 * Empties a layout item by item, hiding each widget now and deleting it on a later event-loop
 * pass.
 */
#include "core/widgets/layout_items.h"

#include <QLayout>
#include <QWidget>

void discardLayoutItems(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}
