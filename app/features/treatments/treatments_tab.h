#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/treatment.h"
#include "features/treatments/tooth_catalog.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class DesktopWidthWatcher;
class PageToolbar;
class PatientFileContext;
class RecycledList;
class SessionView;
class QToolButton;

// The patient file's treatments tab: a summary card with the legend of the types for the
// patient's age and a read-only chart coloured by treatment type, then one card per treatment
// with its status, teeth, canal lengths and notes. A tap on a card selects it: the chart shows
// only its teeth and the card its images, where more can be added and go up at once. The tab
// opens the treatment form to add or edit, deletes treatments itself, and asks the file to
// reload after each change.
//
// The summary and the cards are the rows of one recycled list: a patient with thousands of
// treatments costs the cards in view, and a reload of the same record binds them again in place.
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    S strings() const;
    void add();
    void edit(const Treatment &treatment);
    QCoro::Task<> remove(Treatment treatment);
    QCoro::Task<> addImages(Treatment treatment);
    void reloadFile();
    void followRunningUpload();

    void reloadRecord();
    void readTreatments(const std::optional<QJsonObject> &patient);
    void refreshRows();
    void retranslate();
    void buildList();
    void applyWidth();
    QWidget *makeRow(int kind, QWidget *parent);
    void bindRow(QWidget *row, int index);
    int rowHeight(int index, int width);
    int rowEstimate(int index, int width);
    int summaryHeight(int width);
    int cardHeight(const Treatment &treatment, int width);
    QWidget *summaryToMeasure();
    void bindSummary(QWidget *summary);
    void bindCard(QWidget *card, const Treatment &treatment, bool measuring);
    void tapped(qint64 id);
    void openMenu(const Treatment &treatment, QToolButton *button);

    QPointer<PatientFileContext> m_file;
    QPointer<SessionView> m_session;
    QList<Treatment> m_treatments;
    // The record's list the treatments were read from, once read.
    std::optional<QJsonValue> m_readFrom;
    std::optional<int> m_age;
    std::optional<qint64> m_selectedId;
    std::optional<qint64> m_uploadingId;
    // The history chart's view; it stays while the tab is rebuilt.
    ToothView m_view = ToothView::occlusal;

    PageToolbar *m_toolbar = nullptr;
    RecycledList *m_list = nullptr;
    DesktopWidthWatcher *m_watcher = nullptr;
    QMargins m_margins;
    int m_viewportHeight = -1;
    // The summary made to be measured before the list has made its row, handed to the list
    // when it makes it.
    QPointer<QWidget> m_spareSummary;
    // Binds a card for what it shows only, to be measured; no window of its own is ever shown.
    std::unique_ptr<QWidget> m_measure;
    QHash<QString, int> m_heights;
    // What the estimate of each card goes by: whether it shows teeth, canal lengths, notes.
    std::vector<quint8> m_shapes;
    QHash<int, int> m_usualHeights; // by width and shape
    // The chart's colours, worked out once for the record and the selection.
    mutable std::optional<ToothColorMap> m_colors;
};
