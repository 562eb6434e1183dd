/*
 * Starts the page's routine as an unawaited task under its log name. Each begin() bumps the
 * serial, so tickets handed out earlier stop counting as newest, and a data change restarts the
 * load silently.
 */
#include "data/page_load.h"

#include "core/api/start_task.h"

PageLoad::PageLoad(const char *name, Routine routine)
    : m_name(name)
    , m_routine(std::move(routine))
{}

PageLoad::~PageLoad() = default;

void PageLoad::start(bool silent)
{
    startTask(m_routine(silent), m_name);
}

void PageLoad::reloadOnDataChange(DataRefresh *refresh, QObject *host)
{
    listenForDataChanges(refresh, host);
}

PageLoad::Ticket PageLoad::begin(bool spinner)
{
    if (spinner)
        m_loading = true;
    // The serial starts at 0, so the first ticket is 1.
    return ++m_serial;
}

void PageLoad::onDataChanged()
{
    start(true);
}
