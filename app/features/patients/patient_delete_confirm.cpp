/*
 * Builds the question asked before a patient is deleted. It first fetches the patient's unpaid
 * summary through the HttpClient found from `context`, and formatUnpaidTotals turns the summary's
 * totals into one amount text. It then opens a modal dialog whose wording and delete label depend
 * on whether that text is non-empty. The dialog's accept decides the result.
 */
#include "features/patients/patient_delete_confirm.h"

#include "core/api/api_exception.h"
#include "core/models/money.h"
#include "core/network/http_client.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/paragraph_label.h"
#include "lookup/lookup.h"

#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

QString PatientDelete::formatUnpaidTotals(const QJsonArray &totals, bool isAr)
{
    QStringList parts;
    for (const QJsonValue &entry : totals) {
        // Entries that are not objects are skipped, and so is any entry whose trimmed currency is
        // empty or whose remaining amount is zero or below.
        if (!entry.isObject())
            continue;
        const QJsonObject total = entry.toObject();
        const QJsonValue currencyValue = total.value(u"currency");
        QString currency;
        // A currency given as a number or bool becomes its text (840 gives "840"). Only a missing,
        // null, array or object currency ends up empty and drops the entry.
        if (currencyValue.isString())
            currency = currencyValue.toString();
        else if (currencyValue.isDouble())
            currency = QString::number(currencyValue.toDouble());
        else if (currencyValue.isBool())
            currency = currencyValue.toBool() ? u"true"_s : u"false"_s;
        currency = currency.trimmed();
        // An unreadable amount reads as 0: no balance anyone owes.
        const Money remaining = Money::fromJson(total.value(u"remaining"));
        if (currency.isEmpty() || remaining <= Money())
            continue;
        parts.append(remaining.text() + u' ' + currency);
    }
    // Parts are joined with the language's amountsJoiner string; a single part comes back without
    // it.
    return parts.join(S(isAr)(u"amountsJoiner"));
}

QCoro::Task<bool> confirmDeletePatient(QWidget *context, qint64 patientId, S s)
{
    // Records whether `context` outlives the request; it is checked before any widget is built on
    // it.
    const OwnerGuard guard(context);
    bool unpaid = false;
    QString amount;
    if (auto *api = context ? lookup<HttpClient>(context) : nullptr) {
        try {
            const QJsonValue reply = co_await api->get(u"/patients/"_s + QString::number(patientId)
                                                       + u"/unpaid-summary"_s);
            const QJsonObject summary = reply.toObject();
            // Only a literal JSON true counts as unpaid; 1 or "true" leave the balance
            // unmentioned.
            unpaid = summary.value(u"has_unpaid") == QJsonValue(true);
            const QJsonValue totals = summary.value(u"totals");
            if (unpaid && totals.isArray() && !totals.toArray().isEmpty())
                amount = PatientDelete::formatUnpaidTotals(totals.toArray(), s.isAr());
        } catch (const ApiException &) {
            // The question is still worth asking without the balance.
            unpaid = false;
        }
    }
    // Falls back to the plain question when the totals were missing or every entry was filtered
    // out, so the note never shows with an empty amount.
    unpaid = unpaid && !amount.isEmpty();
    if (!guard)
        co_return false;

    // A tap outside cancels, so only the delete button's accept completes with true.
    auto *dialog = new ModalDialog(context, {.outsideTap = OutsideTap::Cancel, .maxWidth = 440});
    dialog->setObjectName(u"deletePatientDialog"_s);
    dialog->setTitle(s(u"deletePatient"));
    dialog->addMessage(s(u"confirmDeletePatient"))->setObjectName(u"deletePatientMessage"_s);
    if (unpaid) {
        dialog->contentLayout()->addSpacing(12);
        auto *note
            = new ParagraphLabel(s(u"patientUnpaidInvoicesNote").replace(u"{amount}"_s, amount),
                                 dialog);
        note->setObjectName(u"unpaidNote"_s);
        note->setFont(AppFont::cairo(14, 700));
        note->setColor(QColor::fromRgba(AppPalette::red));
        dialog->contentLayout()->addWidget(note);
    }
    dialog->addCancelButton(s(u"cancel"))->setObjectName(u"deletePatientCancel"_s);
    auto *confirm = dialog->addActionButton(
        new DialogSaveButton(s(unpaid ? u"deleteAnyway" : u"delete"),
                             QColor::fromRgba(AppPalette::red)));
    confirm->setObjectName(u"deletePatientConfirm"_s);
    QObject::connect(confirm, &QAbstractButton::clicked, dialog, &ModalDialog::accept);
    const int result = co_await dialog->exec();
    co_return result == ModalDialog::Accepted;
}
