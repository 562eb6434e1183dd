/*
 * Maps each lifecycle state to its lower-case name and holds the current state, signalling only
 * real transitions.
 */
#include "engine/app_lifecycle.h"

using namespace Qt::StringLiterals;

QString appLifecycleStateName(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::Detached:
        return u"detached"_s;
    case AppLifecycleState::Resumed:
        return u"resumed"_s;
    case AppLifecycleState::Inactive:
        return u"inactive"_s;
    case AppLifecycleState::Hidden:
        return u"hidden"_s;
    case AppLifecycleState::Paused:
        return u"paused"_s;
    }
    // Reached only for a value outside the five enumerators; yields an empty string.
    return {};
}

AppLifecycle::AppLifecycle(QObject *parent)
    : QObject(parent)
{}

AppLifecycle::~AppLifecycle() = default;

void AppLifecycle::setState(AppLifecycleState state)
{
    if (state == m_state)
        return;
    m_state = state;
    // m_state is set first, so slots of both signals read the new state; resumed follows
    // stateChanged.
    Q_EMIT stateChanged(state);
    if (state == AppLifecycleState::Resumed)
        Q_EMIT resumed();
}
