/*
 * Builds pieces shared by the list pages' filter dialogs: a plain-text heading, a treatment-type
 * dropdown that maps between optional ids and QVariant options, and the row of clear, cancel and
 * apply buttons. The dropdown's callbacks turn an invalid QVariant into "no filter" and back, and
 * both clear and apply close the dialog by accepting it.
 */
#include "features/common/filter_dialog_parts.h"

#include "core/theme/app_theme.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

QLabel *FilterDialogParts::heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppFont::cairo(14, 700));
    setTextRole(label, TextRole::Body);
    return label;
}

PageFilterDropdown *FilterDialogParts::treatmentTypeDropdown(
    std::optional<qint64> current,
    const QList<LookupItem> &types,
    const S &s,
    std::function<void(std::optional<qint64>)> onChanged,
    QWidget *parent)
{
    // The first option is an invalid QVariant standing for "all", and the types' ids follow in the
    // order given.
    QVariantList options{QVariant()};
    QHash<qint64, QString> labels;
    for (const LookupItem &type : types) {
        options.append(QVariant::fromValue(type.id));
        // The labels are read once, in the language `s` reports, and the label function below
        // captures them by value.
        labels.insert(type.id, type.label(s.isAr()));
    }
    auto *box = new PageFilterDropdown(
        current ? QVariant::fromValue(*current) : QVariant(),
        options,
        [s, labels](const QVariant &value) {
            if (!value.isValid())
                return s(u"all");
            // A value whose id is not in the list, such as a current filter for a type no longer
            // offered, falls back to the text for "treatmentType".
            return labels.value(value.value<qint64>(), s(u"treatmentType"));
        },
        [onChanged = std::move(onChanged)](const QVariant &value) {
            // The value is converted back for the caller, so an invalid value (the "all" option)
            // becomes nullopt.
            onChanged(value.isValid() ? std::optional(value.value<qint64>()) : std::nullopt);
        },
        QIcon(),
        s(u"treatmentType"),
        parent);
    box->setAccessibleName(s(u"treatmentType"));
    return box;
}

QPushButton *FilterDialogParts::addActions(ModalDialog *dialog,
                                           QPushButton *clear,
                                           std::function<void()> onClear,
                                           const S &s)
{
    dialog->addActionButton(clear);
    // The dialog is the connection's context, so the connection ends with the dialog. onClear runs
    // before accept, so the cleared state is in place when the dialog closes.
    QObject::connect(clear,
                     &QAbstractButton::clicked,
                     dialog,
                     [onClear = std::move(onClear), dialog] {
                         onClear();
                         dialog->accept();
                     });
    dialog->addCancelButton(s(u"cancel"))->setObjectName(u"filterCancel"_s);
    auto *apply = new QPushButton(s(u"applyFilters"));
    apply->setObjectName(u"filterApply"_s);
    apply->setAccessibleName(s(u"applyFilters"));
    apply->setCursor(Qt::PointingHandCursor);
    apply->setFont(AppFont::cairo(14, 800));
    apply->setMinimumHeight(40);
    // The label colour of the page's add button on the same fill: readable on both greens.
    const AppTheme &theme = AppTheme::current();
    // The rule targets the object name, so it styles only this button, and it bakes in the primary
    // and on-primary colours of the theme current at creation.
    apply->setStyleSheet(
        u"QPushButton#filterApply { background: %1; color: %2; border: none; border-radius: "
        u"12px; padding: 6px 18px; }"_s.arg(theme.scheme.primary.name(),
                                            theme.scheme.onPrimary.name()));
    dialog->addActionButton(apply);
    // Apply only accepts the dialog and runs no callback of its own.
    QObject::connect(apply, &QAbstractButton::clicked, dialog, &ModalDialog::accept);
    return apply;
}
