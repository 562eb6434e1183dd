#pragma once

#include "core/api/api_exception.h"
#include "core/network/http_client.h"
#include "core/widgets/app_flash.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>

class OutlineBtn;
class QLabel;
class QVBoxLayout;
class QWidget;

// What the pages that list the clinic's records (patients, appointments) share: their frame, the
// filter button of their toolbar and the plumbing of their loads. The page keeps its own state
// (the rows, the error, the serial of its last load) and decides what to redraw.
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

// --- loads -----------------------------------------------------------------------------------

// What one load brought: the rows, or why there are none.
template<typename Rows>
struct Loaded
{
    std::optional<Rows> rows;
    std::optional<ApiException> failure;
};

// The failure a load reports for anything but an ApiException: a reply of the wrong shape gives
// the general failure text (the wrong member goes to the log).
ApiException readFailure(const std::exception &error);

// Gets `path` and reads the reply with `read`. Every failure comes back in `failure`: no server
// client as offline, a reply that cannot be read as readFailure() words it. Touches no widget,
// so the page's own guard is the one to check when it resumes.
template<typename Rows>
QCoro::Task<Loaded<Rows>> get(HttpClient *api,
                              QString path,
                              GetOptions options,
                              Rows (*read)(const QJsonValue &reply))
{
    Loaded<Rows> loaded;
    try {
        if (!api)
            throw ApiException::offline(ApiText::cannotConnect.toString());
        const QJsonValue reply = co_await api->get(std::move(path), std::move(options));
        loaded.rows = read(reply);
    } catch (const ApiException &error) {
        loaded.failure = error;
    } catch (const std::exception &error) {
        loaded.failure = readFailure(error);
    }
    co_return loaded;
}

// Takes what a load brought: its rows replace `rows` and clear `error`; its failure goes to
// `error`, and shows as a flash in `page` while rows from before stay on show. True when the
// rows were replaced.
template<typename Rows>
bool keep(QWidget *page, Loaded<Rows> loaded, Rows &rows, std::optional<ApiException> &error)
{
    if (loaded.rows) {
        rows = std::move(*loaded.rows);
        error.reset();
        return true;
    }
    if (loaded.failure) {
        error = std::move(loaded.failure);
        if (!rows.isEmpty())
            showAppFlash(page, *error);
    }
    return false;
}

} // namespace ListPage
