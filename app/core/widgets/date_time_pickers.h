#pragma once

#include <QCoroTask>
#include <QDate>
#include <QLocale>
#include <QTime>
#include <QWidget>

#include <optional>

class ModalDialog;
class QLabel;
class QStackedLayout;
class QToolButton;
class SegmentedButton;

struct PickDateOptions
{
    std::optional<QDate> first;   // the earliest date that can be chosen; 1 January 1940 if unset
    std::optional<QDate> initial; // today if unset
    std::optional<QDate> last;    // 1 January 2100 if unset
};

// The bounds a date picker opens with: `initial` is moved into [first, last] on both sides.
struct DateBounds
{
    QDate first;
    QDate initial;
    QDate last;
};
DateBounds resolveDateBounds(const PickDateOptions &options, QDate today);

// The locale the pickers speak: Qt's "ar" or "en" data, by the language of `context`'s locale.
QLocale pickerLocale(const QWidget *context);

// The modal date picker over the window of `context`: a month grid starting on the locale's
// first day of the week, with the locale's month and day names, and a year list behind the
// month title. Completes with the chosen date, or nothing when cancelled (Cancel, a click
// outside, Esc, or the page went away).
QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, PickDateOptions options = {});

// The modal time picker, starting at the current time of day; hours and minutes in the locale's
// clock (12 hours with its AM/PM texts, or 24). Completes with the time or nothing.
QCoro::Task<std::optional<QTime>> pickTime(QWidget *context);

// The content of the date picker dialog.
class DatePickerPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatePickerPanel)

public:
    DatePickerPanel(const DateBounds &bounds, const QLocale &locale, QWidget *parent = nullptr);

    QDate selectedDate() const { return m_selected; }
    void setSelectedDate(QDate date); // kept within the bounds
    // The month on show (its first day).
    QDate shownMonth() const { return m_month; }
    void showMonth(QDate anyDayOfMonth);
    void showYears(bool years);
    bool showsYears() const { return m_years; }
    const DateBounds &bounds() const { return m_bounds; }
    QLocale pickerLocale() const { return m_locale; }
    // The month's days: the arrows move the day, Page Up / Page Down the month, Enter chooses.
    QWidget *dayGrid() const { return m_monthGrid; }

Q_SIGNALS:
    void selectedDateChanged(QDate date);
    // A double click or Enter on a day: choose it and close.
    void activated(QDate date);

private:
    void refresh();

    DateBounds m_bounds;
    QLocale m_locale;
    QDate m_selected;
    QDate m_month;
    bool m_years = false;
    QLabel *m_headline = nullptr;
    QToolButton *m_monthButton = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_monthGrid = nullptr;
    QWidget *m_yearGrid = nullptr;
};

// The content of the time picker dialog.
class TimePickerPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimePickerPanel)

public:
    TimePickerPanel(QTime initial, const QLocale &locale, QWidget *parent = nullptr);

    QTime time() const;
    void setTime(QTime time);
    bool usesTwelveHours() const { return m_twelve; }

private:
    void refresh();

    QLocale m_locale;
    bool m_twelve = false;
    int m_hour = 0; // 0..23
    int m_minute = 0;
    QWidget *m_hourBox = nullptr;
    QWidget *m_minuteBox = nullptr;
    SegmentedButton *m_period = nullptr;
};
