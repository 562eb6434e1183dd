#pragma once

#include <QString>

#include <optional>

class PatientFileContext;
class PatientFileScreen;
class QWidget;

// The pages behind the patient file's five tabs, in tab order. The file builds each once it has
// the patient's record and the tab is opened, and again after every reload a tab asks for (a page
// then starts afresh).
// A section that is not part of the program yet shows a page with its name; putting the real
// section in is one line in its factory.
namespace PatientFileTabs {

// The treatments and appointments tabs work on the record the file loaded, through the file's
// context: they read file->patient(), follow its patientChanged signal, and ask for
// file->reload() after a change.
QWidget *treatments(PatientFileContext *file, QWidget *parent);
QWidget *appointments(PatientFileContext *file, QWidget *parent);

// The other sections load their own data from the patient's id.
QWidget *invoices(qint64 patientId, QWidget *parent);
QWidget *lab(qint64 patientId, QWidget *parent);
// `gender` is the record's, absent when it has none; the file tells the page of a later change
// through its patientChanged signal.
QWidget *medical(PatientFileScreen *file,
                 qint64 patientId,
                 std::optional<QString> gender,
                 QWidget *parent);

} // namespace PatientFileTabs
