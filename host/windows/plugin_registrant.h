#pragma once

#include "embedding/engine_embedding.h"

// Registers the native plugins with the engine, each with the registrar the engine gives under
// the plugin's own name, in this order: connectivity, file_selector, firebase_core, url_launcher.
void RegisterNativePlugins(embedding::Engine *engine);
