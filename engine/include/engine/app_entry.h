#pragma once

class EngineContext;

// The application library's entry point: exported with C linkage under the name
// QUILLARA_APP_ENTRY_SYMBOL (or the one EngineProject::entrypoint names). It builds the
// application into context->rootView() and returns 0, or returns non-zero when it cannot start;
// the engine then fails to create and the host exits with 1.
using AppEntryFunction = int (*)(EngineContext *context);

#define QUILLARA_APP_ENTRY_SYMBOL "quillara_app_entry"
