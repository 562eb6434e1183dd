#pragma once

#include "core/api/api_exception.h"
#include "core/l10n/app_strings.h"
#include "core/models/appointment.h"
#include "data/page_load.h"
#include "features/appointments/appointment_rows.h"
#include "features/appointments/appointments_state.h"

#include <QCoroTask>
#include <QLocale>
#include <QPointer>
#include <QWidget>

#include <optional>

class DesktopWidthWatcher;
class EmptyState;
class ErrorState;
class HttpClient;
class LoadStatus;
class OutlineBtn;
class PageFilterDropdown;
class PageToolbar;
class SessionView;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class RecycledList;
class QToolButton;
class QVBoxLayout;
class SoftCard;
struct RouteState;

// The appointments page ("/appointments"): the clinic's appointments of about one month around
// the shown month, a month grid counting each day's active appointments, the day, week or month
// around the selected day, a filter dialog (type, one date, order) and the appointments grouped
// by date, each with edit and delete. Filtering, sorting and grouping happen here over the loaded
// window; the server is asked again when the month or the filters change, after a delete or an
// edit, and after every successful write elsewhere.
//
// Loads may overlap (two month steps in a row); only the one started last is applied, so the
// grid and the list always belong to the month on show.
class AppointmentsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppointmentsScreen)

public:
    explicit AppointmentsScreen(QWidget *parent = nullptr);
    ~AppointmentsScreen() override;

    const AppointmentsState &state() const { return m_state; }
    bool isLoading() const { return m_load.isLoading(); }

Q_SIGNALS:
    // A load has ended and its outcome is on screen (a dropped, outdated load does not count).
    void loadFinished();

protected:
    void changeEvent(QEvent *event) override;

private:
    S strings() const;
    bool isAr() const;
    QLocale pageLocale() const;

    QCoro::Task<> load(bool silent = false);
    void shiftMonth(int delta);
    void moveSelection(int days);
    void selectDay(QDate day);
    void takeBookedDay(const RouteState &state);
    void setRange(RangeFilter range);
    QCoro::Task<> openFilters();
    void edit(const Appointment &appointment);
    QCoro::Task<> deleteAppointment(Appointment appointment);
    void add();

    void buildToolbar(QVBoxLayout *column);
    QWidget *buildMonthRow();
    void buildBody(QVBoxLayout *column);
    void buildList();
    void bindRow(QWidget *row, int index);
    int rowHeight(int index, int width);
    int cardHeight();
    int cardKey() const;
    void makeCardProbe();
    void retranslate();
    void refreshToolbar();
    void refreshStatus();
    void refreshGrid();
    void bindGrid(QWidget *grid);
    QWidget *shownGrid() const;
    void rebuildList();
    void showBodyLaidOut();
    QIcon moreIcon();
    void arrange();

    AppointmentsState m_state;
    // The grid's count of each day, taken when a load brings other appointments.
    QHash<QDate, int> m_dayCounts;
    // The last booking whose day this page has shown.
    quint64 m_bookedDayShown = 0;
    PageLoad m_load{"appointments load", [this](bool silent) { return load(silent); }};

    QPointer<HttpClient> m_api;
    QPointer<SessionView> m_session;

    QLabel *m_title = nullptr;
    PageToolbar *m_toolbar = nullptr;
    PageFilterDropdown *m_rangeBox = nullptr;
    OutlineBtn *m_filterButton = nullptr;
    QToolButton *m_previousMonth = nullptr;
    QToolButton *m_monthTitle = nullptr;
    QToolButton *m_nextMonth = nullptr;
    LoadStatus *m_status = nullptr;
    QWidget *m_body = nullptr;
    QHBoxLayout *m_bodyRow = nullptr;
    QScrollArea *m_gridScroll = nullptr;
    QVBoxLayout *m_gridColumn = nullptr;
    SoftCard *m_gridCard = nullptr;
    QWidget *m_grid = nullptr;
    // The list: on a narrow window the grid first, then the groups (a heading, then its cards),
    // or the block in their place.
    struct ListRow
    {
        enum class Kind { grid, error, empty, heading, card };
        Kind kind = Kind::empty;
        int group = -1;
        int item = -1;
    };
    RecycledList *m_list = nullptr;
    QList<ListRow> m_listRows;
    int m_gridRow = -1;
    QList<AppointmentGroup> m_groups;
    AppointmentRowContext m_rowContext;
    QIcon m_moreIcon;
    QColor m_moreIconColour;
    // Hidden rows that the blocks' and cards' heights are measured on.
    QWidget *m_probes = nullptr;
    ErrorState *m_errorProbe = nullptr;
    EmptyState *m_emptyProbe = nullptr;
    QWidget *m_cardProbe = nullptr;
    int m_cardHeight = -1;
    DesktopWidthWatcher *m_watcher = nullptr;
};
