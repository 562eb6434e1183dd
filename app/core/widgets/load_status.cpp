/*
 * Stacks four pages in one QStackedLayout: a centred spinner, the error block, the empty block and
 * the caller's content. setState picks which page is current. The setters only pass text, icons
 * and retry settings on to the error and empty blocks. The error block's retry is re-emitted as
 * this widget's own retry signal.
 */
#include "core/widgets/load_status.h"

#include "core/widgets/app_flash.h"
#include "core/widgets/app_spinner.h"
#include "core/widgets/state_blocks.h"

#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

LoadStatus::LoadStatus(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_spinnerPage(new QWidget(this))
    , m_spinner(new AppSpinner(36, 4, m_spinnerPage))
    , m_error(new ErrorState(QString(), QString(), this))
    , m_empty(new EmptyState(QString(), this))
    , m_content(content ? content : new QWidget(this))
{
    // With no content given, an empty widget is made, so the stack always has a content page.
    setObjectName(u"loadStatus"_s);
    auto *centre = new QVBoxLayout(m_spinnerPage);
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinnerPage);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_content);
    // The content page shows until the first setState.
    m_stack->setCurrentWidget(m_content);
    connect(m_error, &ErrorState::retry, this, &LoadStatus::retry);
}

void LoadStatus::setState(bool loading, const std::optional<QString> &error, bool isEmpty)
{
    // The checks run in this order, so loading wins over an error and an error wins over
    // emptiness. For example, setState(true, u"x"_s, true) shows the spinner.
    if (loading)
        m_shown = Shown::Spinner;
    else if (error)
        m_shown = Shown::Error;
    else if (isEmpty)
        m_shown = Shown::Empty;
    else
        m_shown = Shown::Content;

    switch (m_shown) {
    case Shown::Spinner:
        m_stack->setCurrentWidget(m_spinnerPage);
        break;
    case Shown::Error:
        m_error->setMessage(appErrorMessage(*error));
        m_stack->setCurrentWidget(m_error);
        break;
    case Shown::Empty:
        m_stack->setCurrentWidget(m_empty);
        break;
    case Shown::Content:
        // m_content is a QPointer. If the content widget was deleted elsewhere, the stack keeps
        // its current page while m_shown says Content.
        if (m_content)
            m_stack->setCurrentWidget(m_content);
        break;
    }
}

void LoadStatus::setEmptyMessage(const QString &message)
{
    m_empty->setMessage(message);
}

void LoadStatus::setEmptyIcon(std::optional<AppIconKind> icon)
{
    m_empty->setIcon(icon);
}

void LoadStatus::setEmptyPicture(const QString &assetName)
{
    m_empty->setPicture(assetName);
}

void LoadStatus::setRetryLabel(const QString &label)
{
    m_error->setRetryLabel(label);
}

void LoadStatus::setRetryEnabled(bool enabled)
{
    m_error->setRetryEnabled(enabled);
}
