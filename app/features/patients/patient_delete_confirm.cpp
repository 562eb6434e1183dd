#include "features/patients/patient_delete_confirm.h"

#include "core/api/api_exception.h"
#include "core/network/http_client.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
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

namespace {

std::optional<double> remainingOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    QString text;
    if (value.isString())
        text = value.toString();
    else if (value.isBool())
        text = value.toBool() ? u"true"_s : u"false"_s;
    else if (value.isNull())
        text = u"null"_s;
    bool ok = false;
    const double parsed = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return parsed;
}

// The one money text of the program (2.675 gives 2.68, as everywhere else).
QString amountText(double amount)
{
    return WireFormat::amount(amount);
}

} // namespace

QString PatientDelete::formatUnpaidTotals(const QJsonArray &totals, bool isAr)
{
    QStringList parts;
    for (const QJsonValue &entry : totals) {
        if (!entry.isObject())
            continue;
        const QJsonObject total = entry.toObject();
        const QJsonValue currencyValue = total.value(u"currency");
        QString currency;
        if (currencyValue.isString())
            currency = currencyValue.toString();
        else if (currencyValue.isDouble())
            currency = QString::number(currencyValue.toDouble());
        else if (currencyValue.isBool())
            currency = currencyValue.toBool() ? u"true"_s : u"false"_s;
        currency = currency.trimmed();
        const std::optional<double> remaining = remainingOf(total.value(u"remaining"));
        // A non-finite amount ("inf" parses) is no balance anyone owes.
        if (currency.isEmpty() || !remaining || !std::isfinite(*remaining) || !(*remaining > 0))
            continue;
        parts.append(amountText(*remaining) + u' ' + currency);
    }
    return parts.join(S(isAr)(u"amountsJoiner"));
}

QCoro::Task<bool> confirmDeletePatient(QWidget *context, qint64 patientId, S s)
{
    const OwnerGuard guard(context);
    bool unpaid = false;
    QString amount;
    if (auto *api = context ? lookup<HttpClient>(context) : nullptr) {
        try {
            const QJsonValue reply = co_await api->get(u"/patients/"_s + QString::number(patientId)
                                                       + u"/unpaid-summary"_s);
            const QJsonObject summary = reply.toObject();
            unpaid = summary.value(u"has_unpaid") == QJsonValue(true);
            const QJsonValue totals = summary.value(u"totals");
            if (unpaid && totals.isArray() && !totals.toArray().isEmpty())
                amount = PatientDelete::formatUnpaidTotals(totals.toArray(), s.isAr());
        } catch (const ApiException &) {
            // The question is still worth asking without the balance.
            unpaid = false;
        }
    }
    unpaid = unpaid && !amount.isEmpty();
    if (!guard)
        co_return false;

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
