#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class BranchShell;
class DesktopWidthWatcher;

namespace ShellParts {
class ClinicDock;
}

// The frame of the four tab pages (home, patients, appointments, accounts). Wide windows show the
// branch shell unchanged; narrow ones add the bottom dock with the four tabs. Each branch keeps
// its page as it was left while another is shown; a second tap on the current tab goes to that
// branch's own path again.
class MainShell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainShell)

public:
    MainShell(BranchShell *shell, QWidget *parent = nullptr);
    ~MainShell() override;

    BranchShell *branchShell() const { return m_shell; }
    ShellParts::ClinicDock *dock() const { return m_dock; }
    bool isWide() const;

private:
    void applyLayout();

    BranchShell *m_shell = nullptr; // a child of this frame
    ShellParts::ClinicDock *m_dock = nullptr;
    DesktopWidthWatcher *m_watcher = nullptr;
};
