#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The engine's launch settings, handed to the main window by value. The paths may be relative:
// the engine resolves them against the folder of the running executable, never the current one.
struct EngineProject
{
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring applicationLibraryPath;
    std::string entrypoint; // empty: the application code's default entry point
    std::vector<std::string> entrypointArguments;
    std::uint32_t engineSwitches = 0; // further engine settings; the host leaves them at zero

    // The settings for a data folder laid out as <folder>\assets, <folder>\icudtl.dat and
    // <folder>\app.so.
    static EngineProject FromDataFolder(const std::wstring &dataFolder)
    {
        EngineProject project;
        project.assetsPath = dataFolder + L"\\assets";
        project.icuDataPath = dataFolder + L"\\icudtl.dat";
        project.applicationLibraryPath = dataFolder + L"\\app.so";
        return project;
    }
};
