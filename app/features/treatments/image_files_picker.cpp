/*
 * Supplies the fallback image picker for when no picker is published in the lookup above a widget.
 * It is one static instance. Through the current engine context's messenger, it asks the file
 * selector plugin for a multi-file dialog limited to common image extensions.
 */
#include "features/treatments/image_files_picker.h"

#include "engine/channels.h"
#include "engine/engine_context.h"
#include "engine/messenger.h"
#include "lookup/lookup.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

class PluginImagePicker final : public ImageFilesPicker
{
public:
    QCoro::Task<QStringList> pickImages(S strings) override
    {
        const EngineContext *context = EngineContext::current();
        // Without an engine context or a messenger there is no channel to the plugin, so no dialog
        // opens and the result is an empty list.
        if (!context || !context->messenger())
            co_return QStringList();
        const QVariantMap images{
            {u"label"_s, strings(u"images")},
            {u"extensions"_s, QStringList{u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s, u"bmp"_s}},
        };
        const QVariantMap arguments{{u"acceptedTypeGroups"_s, QVariantList{images}},
                                    {u"multiple"_s, true}};
        // The coroutine is suspended here and resumes only when the plugin answers.
        const MethodResult result = co_await context->messenger()
                                        ->call(Channels::FileSelector::method.toString(),
                                               Channels::FileSelector::openFiles.toString(),
                                               arguments);
        // A dialog that is already open, or none at all, leaves the images as they are.
        co_return result.isSuccess() ? result.value().toStringList() : QStringList();
    }
};

} // namespace

ImageFilesPicker::~ImageFilesPicker() = default;

ImageFilesPicker *ImageFilesPicker::of(const QObject *context)
{
    // A picker published in the lookup takes precedence. Only when none is found above context is
    // the static plugin picker returned, and every such caller shares that one instance.
    if (Lookup *found = Lookup::of(context); found && found->has<ImageFilesPicker>())
        return found->get<ImageFilesPicker>();
    static PluginImagePicker plugin;
    return &plugin;
}
