#pragma once

#include "core/widgets/app_icons.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AppSpinner;
class EmptyState;
class ErrorState;
class QStackedLayout;

// The body of every list screen: it shows, first case that applies, a gold spinner while
// loading, the error block (with a retry) when there is an error, the empty block when there is
// nothing, or the content. An error therefore hides the content: a screen that keeps its data
// after a failed silent reload shows a flash instead and passes no error here.
//
//     m_status = new LoadStatus(m_list, this);
//     m_status->setEmptyMessage(s(u"noPatients"));
//     m_status->setRetryLabel(s(u"retry"));
//     connect(m_status, &LoadStatus::retry, this, [this] { load(true); });
//     ...
//     m_status->setState(m_loading, m_error, m_patients.isEmpty());
class LoadStatus final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadStatus)

public:
    enum class Shown { Spinner, Error, Empty, Content };

    explicit LoadStatus(QWidget *content, QWidget *parent = nullptr);

    // `error` is the failure's user text (appErrorMessage is applied once more here); nothing
    // when there is no error.
    void setState(bool loading, const std::optional<QString> &error, bool isEmpty);
    void setEmptyMessage(const QString &message);
    void setEmptyIcon(std::optional<AppIconKind> icon);
    void setEmptyPicture(const QString &assetName);
    void setRetryLabel(const QString &label);
    void setRetryEnabled(bool enabled);

    Shown shown() const { return m_shown; }
    QWidget *content() const { return m_content; }
    ErrorState *errorState() const { return m_error; }
    EmptyState *emptyState() const { return m_empty; }

Q_SIGNALS:
    void retry();

private:
    QStackedLayout *m_stack = nullptr;
    QWidget *m_spinnerPage = nullptr;
    AppSpinner *m_spinner = nullptr;
    ErrorState *m_error = nullptr;
    EmptyState *m_empty = nullptr;
    QPointer<QWidget> m_content;
    Shown m_shown = Shown::Content;
};
