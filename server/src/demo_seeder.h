#pragma once

#include <QString>

class Database;

// The reference lists every practice needs, and the demo practice for trying the program out.
namespace DemoSeeder {

// Fills the lookup tables (treatment, lifestyle and health-problem types) when they are empty.
void seedLookups(const Database &db);

// True when no account exists yet.
bool hasNoAccounts(const Database &db);

struct DemoAccounts
{
    QString email; // the account with a completed profile and one clinic
    QString phone;
    QString incompleteEmail; // an account without telephone or clinic, for profile completion
};

// One practice with about forty patients, treatments, appointments around today, a few
// notifications and the money of seedMoney(); the same data for the same seed (dates follow today). Both accounts take
// `password`.
DemoAccounts seedDemo(const Database &db,
                      const QString &password,
                      quint32 seed,
                      int passwordIterations);

// The demo clinic's invoices, payments, lab bills, settlements and expenses over the last three
// months (called by seedDemo, inside its transaction).
void seedMoney(const Database &db, qint64 clinicId, quint32 seed);

// Writes the demo home feed (feed.json and its pictures) into `folder`; throws
// std::runtime_error when it cannot.
void writeDemoFeed(const QString &folder);

} // namespace DemoSeeder
