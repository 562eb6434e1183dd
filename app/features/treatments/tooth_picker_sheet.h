#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/lookup_item.h"
#include "core/models/treatment.h"
#include "features/treatments/tooth_catalog.h"
#include "features/treatments/tooth_picker_state.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ToothChart;
class QAbstractButton;
class QVBoxLayout;

// The teeth of a treatment, chosen on the chart: a tap adds a tooth or takes it out, the teeth
// other treatments touched show in their type's colour while "treatment history" is on (with a
// legend of the types), and Save hands back the chosen teeth in the order they were tapped.
class ToothPickerSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToothPickerSheet)

public:
    struct Options
    {
        S strings{true};
        QStringList selected;
        QList<Treatment> treatments;
        std::optional<qint64> typeId;
        std::optional<qint64> editedId;
        QList<LookupItem> types;
        Dentition dentition = Dentition::permanent;
    };

    explicit ToothPickerSheet(Options options, QWidget *parent = nullptr);

    const ToothPickerState &state() const { return m_state; }
    ToothChart *chart() const { return m_chart; }
    // Save: the working selection.
    std::function<void(const QStringList &)> onSave;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    void rebuild();
    void fitChartBox();

    Options m_options;
    ToothPickerState m_state;
    std::optional<QColor> m_selectColor;
    QList<Treatment> m_others;
    QAbstractButton *m_historyChip = nullptr;
    QWidget *m_legend = nullptr;
    QWidget *m_chartBox = nullptr;
    ToothChart *m_chart = nullptr;
};

// Opens the sheet from the bottom of the window (it may be taller than half of it) and
// completes with the chosen teeth on Save, or with nothing when it is closed any other way
// (a click outside, Esc, or `context` going away).
QCoro::Task<std::optional<QStringList>> showToothPicker(QWidget *context,
                                                        Dentition dentition,
                                                        std::optional<qint64> editedId,
                                                        std::optional<qint64> typeId,
                                                        QStringList selected,
                                                        S strings,
                                                        QList<Treatment> treatments,
                                                        QList<LookupItem> types);
