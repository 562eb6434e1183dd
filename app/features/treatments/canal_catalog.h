#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One root canal a tooth normally has.
struct CanalUnit
{
    QString code;
    QString nameAr;
    QString nameEn;

    friend bool operator==(const CanalUnit &, const CanalUnit &) = default;
};

// One canal of one tooth as the dentist edits it: its code, its name, its working length in
// millimetres as typed (empty when not measured), whether it is one of the tooth's catalog
// canals, and the name it is shown with when its own is blank.
struct CanalEntry
{
    QString code;
    QString name;
    QString length;
    bool isCatalog = false;
    QString defaultName;

    friend bool operator==(const CanalEntry &, const CanalEntry &) = default;
};

// The root canals of each tooth and the one text a treated tooth keeps them in (its
// `canal_length`). That text is shared with the practice's other clients, so it is written in
// one form only, a JSON array of {"code", "name", "length"} objects in that order, and read in
// that form and the two older ones: a bare length (the single canal), or CODE:length pairs
// joined by "|". Nothing here is stored; every function is pure.
class CanalCatalog final
{
public:
    CanalCatalog() = delete;

    static QList<CanalUnit> forTooth(int number);

    // The canals stored in `value`, in stored order; a broken value never fails. An unreadable
    // value gives no canals.
    static QList<CanalEntry> decodeEntries(const QString &value);
    // A value that is neither empty nor readable: a broken JSON array, or a bare text that is not
    // a length.
    static bool isUnreadable(const QString &value);
    // Canal key (its code, or its name without one) to length, for canals with a length.
    static QMap<QString, QString> decode(const QString &value);
    // The tooth's catalog canals filled from `value`, then the value's extra canals.
    static QList<CanalEntry> entriesForTooth(int number, const QString &value, bool isAr);
    // The text to store; "" when nothing is worth keeping.
    static QString encodeEntries(const QList<CanalEntry> &entries);
    // "MB — Mesiobuccal 21 mm · ML 20.5 mm"; "" when no canal has a length; "Unreadable value"
    // for an unreadable value.
    static QString format(const QString &value,
                          bool isAr,
                          const QString &sep = QStringLiteral(" · "));
    // The first of X1, X2, ... not among `codes`.
    static QString nextExtraCode(const QStringList &codes);
};
