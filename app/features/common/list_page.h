#pragma once

#include <QString>

class OutlineBtn;
class QLabel;
class QVBoxLayout;
class QWidget;

// What the pages that list the clinic's records (patients, appointments) share: their frame and
// the filter button of their toolbar. Their loads read through fetch() and takeOutcome()
// (data/server_reads.h); the page keeps its own state (the rows, the error, the serial of its
// last load) and decides what to redraw.
namespace ListPage {

// --- the frame -------------------------------------------------------------------------------

// The page's heading, centred in 18 bold, added to `layout` when the page stands outside the
// shell; inside it the shell's top bar carries the title and this gives null.
QLabel *addHeading(QWidget *page, QVBoxLayout *layout, const QString &objectName);

// The column the page fills, added to `layout` with the stretch: at most 1120 wide, padded 28 at
// the sides and 16 above while the window is wide. Its parent widget carries `objectName`.
QVBoxLayout *addColumn(QWidget *page, QVBoxLayout *layout, const QString &objectName);

// --- the filter button -----------------------------------------------------------------------

// The toolbar's outlined filter button, 40 high; its text comes with the page's texts.
OutlineBtn *filterButton();

// The funnel in dark gold while a filter is active, muted otherwise; the style sheet reads the
// button's "filtersActive" property.
void showFiltersActive(OutlineBtn *button, bool active);

} // namespace ListPage
