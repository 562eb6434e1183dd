#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/appointment.h"
#include "core/widgets/soft_card.h"
#include "features/appointments/appointments_state.h"

#include <QIcon>
#include <QLabel>
#include <QList>
#include <QLocale>
#include <QRect>
#include <QString>

#include <functional>

class QToolButton;

// The rows of an appointment list, made in one place: the heading of a date and the card of one
// appointment. Each is made once and bound to row after row as the list scrolls; everything a
// row shows or does comes in through bind() and the context.
struct AppointmentRowContext
{
    bool isAr = true;
    QLocale locale;
    QIcon moreIcon;
    std::function<void(const Appointment &)> onEdit;
    std::function<void(const Appointment &)> onDelete;
};

namespace AppointmentRows {
// The type's name in the interface language; empty without an embedded type.
QString typeName(const Appointment &appointment, bool isAr);
// The muted line of a card: the time text, " — " and the type's name.
QString detailLine(const Appointment &appointment, bool isAr);
// A date as the headings write it: weekday, day, short month and year.
QString headingDate(QDate day, const QLocale &locale);

} // namespace AppointmentRows

// The heading of a date: weekday, day, short month and year.
class AppointmentHeadingRow final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppointmentHeadingRow)

public:
    static constexpr int height = 30;

    explicit AppointmentHeadingRow(QWidget *parent = nullptr);
    ~AppointmentHeadingRow() override;

    void bind(const AppointmentGroup &group, const AppointmentRowContext &context);
};

// The card of one appointment: the patient's avatar and name, the time and type, the status and
// the menu of edit and delete.
//
// The card places its parts and paints its avatar, texts and status itself, where a widget would
// stand for each, with the same pixels: a card of five widgets in layouts was five to make,
// polish and lay out for every card that comes into view. Screen readers hear the painted parts
// as the card's children, before its menu button, which stays a button.
class AppointmentCardRow final : public SoftCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppointmentCardRow)

public:
    // A part the card paints, as a screen reader finds it.
    struct Part
    {
        QString text;
        int role = 0; // a QAccessible::Role
        QRect rect;
    };

    explicit AppointmentCardRow(QWidget *parent = nullptr);
    ~AppointmentCardRow() override;

    void bind(const Appointment &appointment, const AppointmentRowContext &context);

    // The status shown, as the server names it.
    QString statusKey() const { return m_appointment.status; }
    // The avatar, the name, the detail line and the status, where the card paints them.
    const QList<Part> &parts() const { return m_parts; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();

    Appointment m_appointment;
    AppointmentRowContext m_context;
    QString m_initials;
    QString m_statusLabel;
    QList<Part> m_parts;
    QToolButton *m_more = nullptr;
};
