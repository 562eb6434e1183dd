#pragma once

class EngineContext;

// The application's start: builds the interface into context.rootView(). Throws when the
// application cannot start; the entry point then reports the failure to the engine.
void appMain(EngineContext &context);
