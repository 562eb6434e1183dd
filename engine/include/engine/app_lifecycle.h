#pragma once

#include "engine/engine_export.h"

#include <QObject>
#include <QString>

enum class AppLifecycleState {
    Detached, // no view yet, or the engine is shutting down
    Resumed,  // in the foreground, receiving input
    Inactive, // visible but without input (another window is active)
    Hidden,   // minimised or on another desktop
    Paused,   // suspended by the system
};

// The text form of a state: "detached", "resumed", "inactive", "hidden", "paused".
QUILLARA_ENGINE_EXPORT QString appLifecycleStateName(AppLifecycleState state);

// The application's life-cycle notifications. The engine drives it from the system's application
// state; tests drive it with setState. "resumed" means the program came back to the foreground.
class QUILLARA_ENGINE_EXPORT AppLifecycle final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLifecycle)

public:
    explicit AppLifecycle(QObject *parent = nullptr);
    ~AppLifecycle() override;

    AppLifecycleState state() const { return m_state; }

    // Emits stateChanged (and resumed) only when the state really changes.
    void setState(AppLifecycleState state);

Q_SIGNALS:
    void stateChanged(AppLifecycleState state);
    void resumed();

private:
    AppLifecycleState m_state = AppLifecycleState::Detached;
};
