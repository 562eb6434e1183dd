#pragma once

#include "engine/engine_export.h"

#include <QString>
#include <QStringList>

// The bundled typefaces: registers every font file of the asset folder's "fonts" subfolder with
// the application so that widgets can ask for them by family name (the constants below).
// The engine does this once before the application's entry point runs.
class QUILLARA_ENGINE_EXPORT FontService final
{
public:
    // Registers the fonts under <assetsPath>/fonts; returns the families now available from them.
    // Registering the same folder again adds nothing.
    static QStringList registerBundledFonts(const QString &assetsPath);

    // Drops the registered files and registers the folder afresh, after the fonts changed.
    static QStringList reloadBundledFonts(const QString &assetsPath);

    // The families registered so far, in registration order and without repeats.
    static QStringList bundledFamilies();

    // Families the product uses.
    static constexpr QStringView textFamily = u"Cairo";
    static constexpr QStringView initialsFamily = u"Poppins";
    static constexpr QStringView brandFamily = u"Cormorant Garamond";
    // Icon glyphs by code point: Font Awesome Free (weight 900 solid, 400 regular) and the
    // toolkit's icon set, Material Icons Outlined.
    static constexpr QStringView iconFamily = u"Font Awesome 7 Free";
    static constexpr QStringView toolkitIconFamily = u"Material Icons Outlined";
};
