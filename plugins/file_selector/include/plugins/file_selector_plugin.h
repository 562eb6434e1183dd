#pragma once

#include "plugin_export.h"

#include "engine/messenger.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class PluginRegistrar;
class QWidget;

extern "C" QUILLARA_PLUGIN_EXPORT void quillara_file_selector_plugin_register(
    PluginRegistrar *registrar);

// The dialog's name filters for the accepted type groups of an "openFiles" call, e.g.
// "Images (*.png *.jpg)"; every file when no group limits the choice.
QUILLARA_PLUGIN_EXPORT QStringList fileSelectorNameFilters(const QVariantList &acceptedTypeGroups);

// Answers "openFiles" with the system's file-open dialog, modal to the program's window; the
// chosen paths, or an empty list when the user cancelled. One dialog at a time.
class QUILLARA_PLUGIN_EXPORT FileSelectorPlugin final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileSelectorPlugin)

public:
    explicit FileSelectorPlugin(PluginRegistrar *registrar);
    ~FileSelectorPlugin() override;

private:
    void handle(const MethodCall &call, MethodResponder responder);

    QPointer<QWidget> m_view;
    bool m_open = false;
};
