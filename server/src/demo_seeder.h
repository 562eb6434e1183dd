#pragma once

#include <QtCore/QString>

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

// One practice with about forty patients, treatments, appointments around today and a few
// notifications; the same data for the same seed (dates follow today). Both accounts take
// `password`.
DemoAccounts seedDemo(const Database &db,
                      const QString &password,
                      quint32 seed,
                      int passwordIterations);

} // namespace DemoSeeder
