#pragma once

#include "core/l10n/app_strings.h"
#include "data/page_load.h"
#include "features/medical/medical_record.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppChip;
class AppField;
class AppSpinner;
class FlowLayout;
class GoldButton;
class HttpClient;
class LoadStatus;
class OutlineBtn;
class SessionView;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The medical history tab of the patient file: for women past childhood the marital status,
// pregnancy or lactation and the month of pregnancy; the medications and allergies as lists of
// short texts; lifestyle items and health problems picked from the server's lists (a new health
// problem can be added on the spot); free notes. One save sends the whole record. Under the form,
// while the server offers it, the medication check asks the server whether a drug is safe for
// this patient and shows its answer in an alert.
//
// Every write elsewhere reloads the record in place; what the dentist has changed and not saved
// yet stays as it is, every other part shows what the server holds.
class MedicalTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MedicalTab)

public:
    // `gender` is the patient's as the patient file knows it; the record's own read replaces it.
    MedicalTab(qint64 patientId, std::optional<QString> gender, QWidget *parent = nullptr);
    ~MedicalTab() override;

    const MedicalRecordState &record() const { return m_record; }
    bool isLoading() const { return m_load.isLoading(); }
    bool isChecking() const { return m_checking; }

Q_SIGNALS:
    void loadFinished();
    void saveFinished();
    void healthProblemAdded();
    void checkFinished();

private:
    // A text field beside an "Add" button; while busy both are disabled and the button spins.
    struct AddRow
    {
        AppField *input = nullptr;
        QPushButton *button = nullptr;
        AppSpinner *spinner = nullptr;
    };
    // A bold label, a hint, an add row and the entered items as removable chips.
    struct ItemEditor
    {
        QLabel *label = nullptr;
        QLabel *hint = nullptr;
        AddRow row;
        FlowLayout *chips = nullptr;
        QStringList MedicalRecordState::*list = nullptr;
        QStringView labelKey;
        QStringView hintKey;
        // What its button adds, for its tooltip and its accessible name.
        QStringView buttonKey;
    };

    S strings() const;
    QCoro::Task<> load(bool silent);
    QCoro::Task<> save();
    QCoro::Task<> addHealthProblem();
    QCoro::Task<> check();
    void addItem(ItemEditor &editor);

    void buildForm(QVBoxLayout *column);
    void buildItemEditor(ItemEditor &editor, QVBoxLayout *column);
    AddRow buildAddRow(QVBoxLayout *column, std::function<void()> onAdd);
    void buildLookupSections(QVBoxLayout *column);
    void buildCheckBlock(QVBoxLayout *column);
    void rebuild();
    void rebuildWomenBlock();
    void addWomenRow(const QString &label, const QList<AppChip *> &chips);
    void rebuildItemChips(ItemEditor &editor);
    void rebuildLookupChips(FlowLayout *chips, const QList<LookupItem> &types, bool lifestyles);
    void retranslate();
    void retranslateCheckBlock(const S &s);
    void refreshBusy();
    void showState();

    qint64 m_patientId = 0;
    MedicalRecordState m_record;
    // The record as last read or saved: a reload keeps every part that differs from it.
    std::optional<MedicalRecordState> m_base;
    PageLoad m_load{"medical history load", [this](bool silent) { return load(silent); }};
    bool m_saving = false;
    bool m_checking = false;
    bool m_addingHealthProblem = false;

    QPointer<HttpClient> m_api;
    QPointer<SessionView> m_session;

    LoadStatus *m_status = nullptr;
    QWidget *m_womenBlock = nullptr;
    QVBoxLayout *m_womenLayout = nullptr;
    ItemEditor m_medications;
    ItemEditor m_allergies;
    QLabel *m_lifestyleLabel = nullptr;
    FlowLayout *m_lifestyleChips = nullptr;
    QLabel *m_healthLabel = nullptr;
    FlowLayout *m_healthChips = nullptr;
    QLabel *m_healthHint = nullptr;
    AddRow m_healthRow;
    AppField *m_notes = nullptr;
    GoldButton *m_save = nullptr;
    QWidget *m_checkBlock = nullptr;
    QLabel *m_checkTitle = nullptr;
    QLabel *m_checkHint = nullptr;
    AppField *m_checkInput = nullptr;
    QWidget *m_checkProgress = nullptr;
    QLabel *m_checkProgressText = nullptr;
    OutlineBtn *m_checkButton = nullptr;
};
