/*
 * Builds LookupItem and Treatment values directly, without JSON, and sets language, direction and
 * theme in one call before widgets are built.
 */
#pragma once

#include "ui_fixture.h"

#include "core/models/lookup_item.h"
#include "core/models/treatment.h"

#include <QApplication>
#include <QList>
#include <QString>

// Records and interface set-up shared by the treatment tests.
namespace TreatmentsFixture {

inline LookupItem type(qint64 id, const QString &ar, const QString &en)
{
    LookupItem item;
    item.id = id;
    item.nameAr = ar;
    // An empty English name leaves nameEn at its default, so the item has only its Arabic name.
    if (!en.isEmpty())
        item.nameEn = en;
    return item;
}

inline Treatment treatment(qint64 id,
                           const QString &date,
                           std::optional<LookupItem> type,
                           const QStringList &teeth)
{
    Treatment t;
    t.id = id;
    t.date = date;
    t.type = std::move(type);
    for (const QString &n : teeth)
        t.teeth.append({n, std::nullopt});
    return t;
}

inline void setInterface(bool arabic, bool dark)
{
    // The base UI set-up runs first; language, direction and theme are then applied on top of it.
    UiFixture::setUp();
    UiFixture::setLanguage(arabic);
    QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    AppTheme::apply(dark ? ThemeMode::Dark : ThemeMode::Light);
}

} // namespace TreatmentsFixture
