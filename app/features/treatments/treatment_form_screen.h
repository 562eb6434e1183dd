#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/lookup_item.h"
#include "core/models/treatment.h"
#include "data/server_writes.h"
#include "features/treatments/treatment_form_rules.h"
#include "features/treatments/treatment_upload.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class AppField;
class AppForm;
class ChoiceField;
class GoldButton;
class HttpClient;
class LoadStatus;
class SessionView;
class QLabel;
class TreatmentImagesRow;

namespace TreatmentFormParts {
class StatusChoice;
class TeethField;
} // namespace TreatmentFormParts

// The form that adds a treatment ("/patients/:id/treatments/new") or edits one
// (".../treatments/:tid/edit"): type, date, status, the teeth picked on the chart with a canal
// length per tooth, notes and images. It reads the patient's record for the age and the history
// tint; Save writes the treatment, then uploads the new images one after another, and closes
// only when all of that succeeded.
//
// In edit mode the fields stay disabled until the record has loaded and holds the treatment; a
// failed load shows the error with a retry. Once a new treatment has been written the form edits
// it, so a Save after a failed upload sends the treatment to its id and only the images not
// uploaded yet; those that went up join the stored ones. Save's requests go on to their end when
// the form is left meanwhile (TreatmentUpload); a form opened again on that treatment meanwhile
// shows them going and sends nothing until they have ended.
class TreatmentFormScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TreatmentFormScreen)

public:
    TreatmentFormScreen(qint64 patientId,
                        std::optional<qint64> treatmentId,
                        QWidget *parent = nullptr);
    ~TreatmentFormScreen() override;

    qint64 patientId() const { return m_patientId; }
    std::optional<qint64> treatmentId() const { return m_treatmentId; }
    bool isEditing() const { return m_treatmentId.has_value(); }
    bool isReady() const { return m_ready; }
    bool isSaving() const { return m_saving; }
    const TreatmentDraft &draft() const { return m_draft; }
    const QStringList &newImages() const { return m_newImages; }
    const QList<TreatmentImage> &remoteImages() const { return m_remoteImages; }
    // The types on offer now: those for the patient's age, and the chosen one.
    QList<LookupItem> typesOffered() const;

    // What the pickers would set (tests and the keyboard-free paths use these too).
    void setTypeId(std::optional<qint64> typeId);
    void setTeeth(const QStringList &picked);
    void setCanal(const QString &tooth, const QString &value);
    void addImages(const QStringList &paths);

Q_SIGNALS:
    void loadFinished();
    void saveFinished();

private:
    S strings() const;
    QCoro::Task<> loadHistory();
    void save();
    void treatmentWritten(qint64 id);
    void pictureUploaded(const QString &path, const std::optional<TreatmentImage> &image);
    void saveEnded(const TreatmentUpload::Outcome &outcome);
    void followRunningUpload();
    QCoro::Task<> openTeeth();
    QCoro::Task<> editCanal(QString tooth);
    QCoro::Task<> pickImages();
    QCoro::Task<> pickTreatmentDate();
    QCoro::Task<> deleteRemote(TreatmentImage image);

    QWidget *buildFields();
    void buildTitle(class QVBoxLayout *page);
    void fillFrom(const Treatment &treatment);
    void retranslate();
    void refreshTypes();
    void refreshTeeth();
    void refreshImages();
    void refreshStatus();
    void setSaving(bool saving);
    void leave();

    qint64 m_patientId = 0;
    std::optional<qint64> m_treatmentId;
    TreatmentDraft m_draft;
    QStringList m_newImages;
    QList<TreatmentImage> m_remoteImages;
    QList<Treatment> m_history;
    std::optional<int> m_age;
    bool m_ready = true;
    bool m_loading = false;
    bool m_filled = false;
    bool m_saving = false;
    bool m_titleInForm = false;
    std::optional<QString> m_loadError;

    QPointer<HttpClient> m_api;
    QPointer<SessionView> m_session;

    QLabel *m_title = nullptr;
    LoadStatus *m_status = nullptr;
    QWidget *m_fields = nullptr;
    AppForm *m_form = nullptr;
    ChoiceField *m_type = nullptr;
    AppField *m_date = nullptr;
    QLabel *m_statusLabel = nullptr;
    TreatmentFormParts::StatusChoice *m_statusChoice = nullptr;
    TreatmentFormParts::TeethField *m_teeth = nullptr;
    AppField *m_notes = nullptr;
    QLabel *m_imagesLabel = nullptr;
    TreatmentImagesRow *m_images = nullptr;
    GoldButton *m_save = nullptr;
};
