#include "main.h"

#include "engine/app_entry.h"
#include "engine/engine_context.h"

#include <exception>

// The module's one export, looked up by the engine under QUILLARA_APP_ENTRY_SYMBOL.
extern "C" Q_DECL_EXPORT int quillara_app_entry(EngineContext *context)
{
    if (!context)
        return 1;
    EngineContext::setCurrent(context);
    try {
        appMain(*context);
    } catch (const std::exception &) {
        return 1;
    } catch (...) {
        return 1;
    }
    return 0;
}
