/*
 * Builds two pieces of the filter dialogs: a bold plain-text heading, and a treatment-type
 * dropdown whose first option, an invalid QVariant, means all types and whose choices reach the
 * caller as an optional id.
 */
#include "features/shell/filter_dialog_parts.h"

#include "core/theme/app_theme.h"
#include "core/widgets/page_toolbar.h"

#include <QHash>
#include <QLabel>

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
    // The empty QVariant comes first, then each type's id in the order given, with its label in
    // the current language read once here.
    QVariantList options{QVariant()};
    QHash<qint64, QString> labels;
    for (const LookupItem &type : types) {
        options.append(QVariant::fromValue(type.id));
        labels.insert(type.id, type.label(s.isAr()));
    }
    auto *box = new PageFilterDropdown(
        current ? QVariant::fromValue(*current) : QVariant(),
        options,
        [s, labels](const QVariant &value) {
            if (!value.isValid())
                return s(u"all");
            // An id missing from the labels, such as a current id no longer among the types, shows
            // the field's own name instead.
            return labels.value(value.value<qint64>(), s(u"treatmentType"));
        },
        [onChanged = std::move(onChanged)](const QVariant &value) {
            // The invalid value turns back into nullopt, so the caller never handles a QVariant.
            onChanged(value.isValid() ? std::optional(value.value<qint64>()) : std::nullopt);
        },
        QIcon(),
        s(u"treatmentType"),
        parent);
    box->setAccessibleName(s(u"treatmentType"));
    return box;
}
