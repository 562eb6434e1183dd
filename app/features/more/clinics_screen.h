#pragma once

#include "core/models/clinic.h"
#include "core/state/data_refresh.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class ApiClient;
class PageTitleBar;
class QToolButton;
class QVBoxLayout;
class SessionView;

// The clinics page ("/clinics"): the clinics of the signed-in user's account, the current one
// marked. A tap on a card makes that clinic the current one (the clinic of every later request
// and of every page); the title bar's add button creates a clinic. Reloads on every change of the
// shared data-change counter, without a spinner.
class ClinicsScreen final : public QWidget, public ReloadsOnDataChange
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClinicsScreen)

public:
    explicit ClinicsScreen(QWidget *parent = nullptr);
    ~ClinicsScreen() override;

    const QList<Clinic> &clinics() const { return m_clinics; }
    PageTitleBar *titleBar() const { return m_bar; }
    QToolButton *addButton() const { return m_add; }
    // The card of each clinic, in list order.
    QList<QWidget *> cards() const;

    QCoro::Task<> load();
    // Asks for a name in a dialog (closed by a click outside), then creates the clinic.
    QCoro::Task<> add();
    QCoro::Task<> switchTo(Clinic clinic);

Q_SIGNALS:
    // A load has ended and its outcome is on screen.
    void loadFinished();

protected:
    void onDataChanged() override;

private:
    void rebuildCards();
    QWidget *clinicCard(const Clinic &clinic, bool current);
    QCoro::Task<std::optional<QString>> askName();

    QPointer<ApiClient> m_api;
    QPointer<SessionView> m_session;
    PageTitleBar *m_bar = nullptr;
    QToolButton *m_add = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<Clinic> m_clinics;
};
