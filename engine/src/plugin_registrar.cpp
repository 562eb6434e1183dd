/*
 * Gives one plugin a place to register handlers: each method or stream handler is set on the
 * messenger with the registrar as its context, and each channel name is recorded. On destruction
 * it removes handlers still present on those channels. It also keeps top-level window event
 * delegates, tried in the order they were added.
 */
#include "engine/plugin_registrar.h"

#include <QEvent>

PluginRegistrar::PluginRegistrar(const QString &pluginName,
                                 Messenger *messenger,
                                 QWidget *view,
                                 QObject *parent)
    : QObject(parent)
    , m_pluginName(pluginName)
    , m_messenger(messenger)
    , m_view(view)
{}

PluginRegistrar::~PluginRegistrar()
{
    if (!m_messenger)
        return;
    // Handlers are bound to this registrar as their context, so the messenger already treats them
    // as gone; remove them so a later plugin may take the channel.
    for (const QString &channel : std::as_const(m_channels)) {
        if (m_messenger->hasMethodHandler(channel))
            m_messenger->setMethodHandler(channel, nullptr, {});
        // Setting an empty stream handler cancels an active listen and raises the generation, but
        // leaves an entry with no onListen.
        if (m_messenger->hasStreamHandler(channel))
            m_messenger->setStreamHandler(channel, nullptr, {});
    }
}

void PluginRegistrar::setMethodHandler(const QString &channel, MethodHandler handler)
{
    if (!m_messenger)
        return;
    m_messenger->setMethodHandler(channel, this, std::move(handler));
    noteChannel(channel);
}

void PluginRegistrar::setStreamHandler(const QString &channel, StreamHandler handler)
{
    if (!m_messenger)
        return;
    m_messenger->setStreamHandler(channel, this, std::move(handler));
    noteChannel(channel);
}

void PluginRegistrar::noteChannel(const QString &channel)
{
    // Channels are kept in first-registration order with no duplicates, so the destructor visits
    // each one once.
    if (!m_channels.contains(channel))
        m_channels.append(channel);
}

void PluginRegistrar::addTopLevelEventDelegate(QObject *context, TopLevelEventDelegate delegate)
{
    // An empty delegate is ignored; without a context the registrar itself is used, so the
    // delegate lasts as long as the registrar.
    if (delegate)
        m_delegates.push_back(
            Delegate{QPointer<QObject>(context ? context : this), std::move(delegate)});
}

bool PluginRegistrar::offerTopLevelEvent(QWidget *window, QEvent *event)
{
    bool claimed = false;
    for (const Delegate &delegate : m_delegates) {
        // Delegates whose context is destroyed are skipped but stay in the list; the first
        // delegate that claims the event stops the loop.
        if (delegate.context && delegate.handle(window, event))
            claimed = true;
        if (claimed)
            break;
    }
    // Delegates still see close and destroy events, but a claim on one of these is never passed
    // back, so the window keeps closing.
    switch (event->type()) {
    case QEvent::Close:
    case QEvent::Destroy:
    case QEvent::DeferredDelete:
        return false; // the window must always be able to close
    default:
        return claimed;
    }
}
