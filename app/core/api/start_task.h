#pragma once

#include <QCoroTask>

// Starts a task from a slot, a callback or a constructor, where nobody can await it. QCoro drops
// an exception that escapes a task nobody awaits; this one is logged (quillara.task, with `what`
// and the kind of the failure) instead of being lost. The task runs to its end on its own, so a
// task that touches an object checks an OwnerGuard after every co_await.
//
//     connect(button, &QAbstractButton::clicked, this, [this] { startTask(load(), "patients load"); });
void startTask(QCoro::Task<> task, const char *what);
