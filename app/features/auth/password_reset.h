#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QObject;

// The password-reset request through the published account calls (not the session: it signs no
// one in); failures reach the caller, and without published account calls it fails as offline.
QCoro::Task<> requestPasswordReset(const QObject *context,
                                   std::optional<QString> email,
                                   std::optional<QString> phone);
