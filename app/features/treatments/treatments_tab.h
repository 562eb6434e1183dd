#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/treatment.h"
#include "features/treatments/tooth_catalog.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class PageToolbar;
class PatientFileContext;
class SessionView;
class QScrollArea;
class QToolButton;

// The patient file's treatments tab: a summary card with the legend of the types for the
// patient's age and a read-only chart coloured by treatment type, then one card per treatment
// with its status, teeth, canal lengths and notes. A tap on a card selects it: the chart shows
// only its teeth and the card its images, where more can be added and go up at once. The tab
// opens the treatment form to add or edit, deletes treatments itself, and asks the file to
// reload after each change.
class TreatmentsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TreatmentsTab)

public:
    explicit TreatmentsTab(PatientFileContext *file, QWidget *parent = nullptr);
    ~TreatmentsTab() override;

    const QList<Treatment> &treatments() const { return m_treatments; }
    std::optional<qint64> selectedId() const { return m_selectedId; }
    void setSelectedId(std::optional<qint64> id);
    std::optional<qint64> uploadingId() const { return m_uploadingId; }
    // The colours the chart shows now.
    ToothColorMap chartColors() const;

private:
    S strings() const;
    void add();
    void edit(const Treatment &treatment);
    QCoro::Task<> remove(Treatment treatment);
    QCoro::Task<> addImages(Treatment treatment);
    void reloadFile();
    void followRunningUpload();

    void rebuild();
    void retranslate();
    QWidget *makeSummary(const S &s, QWidget *parent);
    QWidget *makeEmpty(const S &s, QWidget *parent);
    QWidget *makeCard(const Treatment &treatment, const S &s, QWidget *parent);
    QWidget *makeCanals(const Treatment &treatment, const S &s, QWidget *parent);
    void openMenu(const Treatment &treatment, QToolButton *button);
    void fitHistoryChart();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<PatientFileContext> m_file;
    QPointer<SessionView> m_session;
    QList<Treatment> m_treatments;
    std::optional<int> m_age;
    std::optional<qint64> m_selectedId;
    std::optional<qint64> m_uploadingId;
    // The history chart's view; it stays while the tab is rebuilt.
    ToothView m_view = ToothView::occlusal;

    PageToolbar *m_toolbar = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_historyChart;
};
