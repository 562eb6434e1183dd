#pragma once

#include "core/l10n/app_strings.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppField;
class AppForm;
class GoldButton;
class HttpClient;
class LoadStatus;
class OutlineBtn;
class SessionView;
class PhoneEditingController;
class PhoneField;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace PatientFormParts {
class GenderField;
}

// The form that adds a patient ("/patients/new") or edits one ("/patients/:id/edit"): name, an
// optional telephone number, an optional address, the age, the gender and an optional referring
// doctor; a new patient can be started from the platform's contacts. Saving sends the patient
// and returns to the patients list.
//
// In edit mode the form shows once the stored record has loaded, so a save can never send
// empty fields over the stored ones; a failed load shows the error with a retry instead.
class PatientFormScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PatientFormScreen)

public:
    explicit PatientFormScreen(std::optional<qint64> patientId, QWidget *parent = nullptr);
    ~PatientFormScreen() override;

    std::optional<qint64> patientId() const { return m_patientId; }
    bool isEditing() const { return m_patientId.has_value(); }
    // Whether the fields hold what they should: always in add mode, after the load in edit mode.
    bool isReady() const { return m_ready; }
    bool isSaving() const { return m_saving; }
    // Raised by one each time a contact's number is put in; the telephone field is made anew.
    int phoneFieldGeneration() const { return m_phoneGeneration; }
    PhoneEditingController *phoneController() const { return m_phone; }

Q_SIGNALS:
    void loadFinished();
    void saveFinished();
    void contactPicked();

private:
    S strings() const;
    QCoro::Task<> load();
    QCoro::Task<> save();
    QCoro::Task<> pickContact();

    void buildAppBar(QVBoxLayout *page);
    QWidget *buildForm();
    void rebuildPhoneField();
    void makeForm();
    void retranslate();
    void refreshStatus();
    void goToList();

    std::optional<qint64> m_patientId;
    bool m_ready = false;
    bool m_saving = false;
    int m_phoneGeneration = 0;
    std::optional<QString> m_loadError;

    QPointer<HttpClient> m_api;
    QPointer<SessionView> m_session;

    QLabel *m_title = nullptr;
    QToolButton *m_back = nullptr;
    LoadStatus *m_status = nullptr;
    AppForm *m_form = nullptr;
    OutlineBtn *m_fromContacts = nullptr;
    AppField *m_name = nullptr;
    PhoneEditingController *m_phone = nullptr;
    PhoneField *m_phoneField = nullptr;
    QVBoxLayout *m_phoneSlot = nullptr;
    AppField *m_address = nullptr;
    AppField *m_age = nullptr;
    QLabel *m_ageHint = nullptr;
    PatientFormParts::GenderField *m_gender = nullptr;
    AppField *m_referring = nullptr;
    GoldButton *m_save = nullptr;
};
