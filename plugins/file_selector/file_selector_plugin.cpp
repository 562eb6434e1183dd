/*
 * Builds and shows the system's file-open dialog for an "openFiles" call, and replies to the
 * caller only once that dialog finishes. fileSelectorNameFilters turns the call's accepted type
 * groups into the dialog's name filters. handle configures one dialog from the call's arguments
 * and sets m_open, so a second call is refused while a dialog is showing. The dialog's finished
 * handler clears m_open and replies with the chosen paths, or with an empty list when the dialog
 * was not accepted.
 */
#include "plugins/file_selector_plugin.h"

#include "engine/channels.h"
#include "engine/messenger.h"
#include "engine/plugin_registrar.h"

#include <QFileDialog>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

// Example: {"label": "Images (raw)", "extensions": [".PNG", "jpg", "a*b"]} gives "Images raw
// (*.png *.jpg)". The dot is dropped, the case is lowered, and "a*b" fails the pattern and is
// skipped.
QStringList fileSelectorNameFilters(const QVariantList &acceptedTypeGroups)
{
    // Only plain extensions reach the dialog's pattern; anything else could widen the filter.
    static const QRegularExpression plainExtension(u"^[A-Za-z0-9]{1,10}$"_s);
    QStringList filters;
    for (const QVariant &group : acceptedTypeGroups) {
        const QVariantMap map = group.toMap();
        QStringList patterns;
        const QStringList extensions = map.value(u"extensions"_s).toStringList();
        for (QString extension : extensions) {
            if (extension.startsWith(u'.'))
                extension.remove(0, 1);
            if (plainExtension.match(extension).hasMatch())
                patterns.append(u"*."_s + extension.toLower());
        }
        // A group with no usable extension adds no filter at all, rather than an empty "()"
        // filter.
        if (patterns.isEmpty())
            continue;
        QString label = map.value(u"label"_s).toString().simplified();
        // Parentheses are stripped from the label, so the only ones left are those around the
        // patterns.
        label.remove(u'(').remove(u')');
        if (label.isEmpty())
            label = patterns.join(u' ');
        filters.append(label + u" ("_s + patterns.join(u' ') + u')');
    }
    return filters;
}

FileSelectorPlugin::FileSelectorPlugin(PluginRegistrar *registrar)
    : QObject(registrar)
    , m_view(registrar->view())
{
    registrar->setMethodHandler(Channels::FileSelector::method.toString(),
                                [this](const MethodCall &call, MethodResponder responder) {
                                    handle(call, responder);
                                });
}

void FileSelectorPlugin::handle(const MethodCall &call, MethodResponder responder)
{
    if (call.method != Channels::FileSelector::openFiles) {
        responder.notImplemented();
        return;
    }
    // m_open is set just before the dialog opens and cleared in its finished handler, so at most
    // one dialog is showing at a time.
    if (m_open) {
        responder.error(u"already_open"_s, u"A file dialog is already open."_s);
        return;
    }
    const QVariantMap args = call.arguments.toMap();
    // m_view is a QPointer, so it reads null once the view is gone; the dialog then has no parent
    // and is made application-modal.
    QWidget *parent = m_view ? m_view->window() : nullptr;
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(u"fileSelectorDialog"_s);
    // The dialog deletes itself once closed, so the plugin keeps no pointer that outlives it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(args.value(u"multiple"_s).toBool() ? QFileDialog::ExistingFiles
                                                           : QFileDialog::ExistingFile);
    const QStringList filters = fileSelectorNameFilters(
        args.value(u"acceptedTypeGroups"_s).toList());
    // With no filters, setNameFilters is skipped and the dialog keeps its default of showing every
    // file.
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    const QString directory = args.value(u"initialDirectory"_s).toString();
    if (!directory.isEmpty())
        dialog->setDirectory(directory);
    const QString confirm = args.value(u"confirmButtonText"_s).toString();
    if (!confirm.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, confirm);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    m_open = true;
    // The responder is captured by value because the reply is sent after handle has returned. With
    // this plugin as the connection's context, the handler does not run after the plugin is
    // destroyed.
    connect(dialog, &QFileDialog::finished, this, [this, dialog, responder](int result) {
        m_open = false;
        responder.success(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    // open() returns at once, unlike exec(), so the event loop keeps running while the user
    // chooses.
    dialog->open();
}

FileSelectorPlugin::~FileSelectorPlugin() = default;

void quillara_file_selector_plugin_register(PluginRegistrar *registrar)
{
    // The plugin's QObject parent is the registrar, which therefore owns it; a null registrar
    // creates nothing.
    if (registrar)
        new FileSelectorPlugin(registrar);
}
