#pragma once

// What stands behind the embedding library's opaque handles in our own builds of it: the
// stand-in the Windows program ships with (standin/) and the recording fake of the host's tests
// (testing/). The host itself never looks inside them.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace embedding {

struct PluginRegistrar
{
    std::string pluginName;
};

struct View
{
    HWND window = nullptr;
};

struct Engine
{
    std::vector<std::unique_ptr<PluginRegistrar>> registrars;
};

struct ViewController
{
    std::unique_ptr<Engine> engine;
    std::unique_ptr<View> view;
    std::function<void()> nextFrame;
};

} // namespace embedding
