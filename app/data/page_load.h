#pragma once

#include "core/api/api_exception.h"
#include "core/state/data_refresh.h"
#include "data/server_reads.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <utility>

// The bookkeeping of a page's loads: which load is the newest, whether one runs, and the
// failure of the last one. Loads may overlap (a retry, a new filter, a data change); only the
// newest one started is applied, so an older reply that arrives last never brings back what a
// newer one has removed. The page reloads silently whenever the data-change counter moves.
//
//     PageLoad m_load{"patients load", [this](bool silent) { return load(silent); }};
//     m_load.reloadOnDataChange(published<DataRefresh>(this), this);
//     m_load.start();                         // from the constructor, a slot or a retry
//
//     QCoro::Task<> PatientsScreen::load(bool silent)
//     {
//         const PageLoad::Ticket ticket = m_load.begin(!silent || m_patients.isEmpty());
//         refreshStatus();
//         const OwnerGuard guard(this);
//         Fetched<QList<Patient>> loaded = co_await fetch(m_api, path, options, &read);
//         if (!guard || !m_load.isNewest(ticket))
//             co_return;
//         if (const std::optional<ApiException> flash = m_load.take(std::move(loaded), m_patients))
//             showAppFlash(this, *flash);
//         refreshStatus();
//     }
class PageLoad final : public ReloadsOnDataChange
{
public:
    using Ticket = quint64;
    using Routine = std::function<QCoro::Task<>(bool silent)>;

    // `name` names the load in the log when it fails unexpectedly.
    PageLoad(const char *name, Routine routine);
    ~PageLoad() override;

    // Runs the page's load where nobody awaits it; `silent` keeps what is shown on screen.
    void start(bool silent = false);
    // Reloads silently whenever `refresh` moves, until `host` (the page) goes away.
    void reloadOnDataChange(DataRefresh *refresh, QObject *host);

    // The first step of a load: it is the newest from now on. With `spinner` the page shows
    // that it is loading until the load ends.
    [[nodiscard]] Ticket begin(bool spinner);
    // Whether no load has started since the one of `ticket`; only the newest one is applied.
    bool isNewest(Ticket ticket) const { return ticket == m_serial; }
    // The end of the newest load, for a page that keeps its outcome itself.
    void end() { m_loading = false; }
    // The end of the newest load: takes its outcome into what the page holds (see takeOutcome)
    // and gives back the failure to raise as a flash.
    template<typename Value, typename Held>
    std::optional<ApiException> take(Fetched<Value> outcome, Held &held)
    {
        m_loading = false;
        return takeOutcome(std::move(outcome), held, m_error);
    }
    // Sets the failure of a load that reads several things and decides itself which counts.
    void setError(std::optional<ApiException> error) { m_error = std::move(error); }

    bool isLoading() const { return m_loading; }
    const std::optional<ApiException> &error() const { return m_error; }

protected:
    void onDataChanged() override;

private:
    const char *m_name = "";
    Routine m_routine;
    Ticket m_serial = 0;
    bool m_loading = true;
    std::optional<ApiException> m_error;
};
