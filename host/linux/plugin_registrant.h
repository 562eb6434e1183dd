#pragma once

class Engine;

// Registers the native plugins with the engine, each under its own registrar name, in this order:
// connectivity, file_selector, firebase_core, url_launcher.
void registerNativePlugins(Engine *engine);
