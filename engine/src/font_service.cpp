/*
 * Registers the .ttf and .otf files in an assets "fonts" folder with the font database, and keeps
 * a process-wide record of which families each file added. Because of that record, registering the
 * same folder again adds no file twice. Reloading removes every application font, clears the
 * record, and registers the folder again.
 */
#include "engine/font_service.h"

#include <QDir>
#include <QFontDatabase>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {
struct Registry
{
    // A file whose add failed is stored with an empty list, so it is not retried until the
    // registry is cleared.
    QHash<QString, QStringList> familiesByFile;
    // The union of all registered families, in the order they were first seen, with no duplicates.
    QStringList families;
};

Registry &registry()
{
    static Registry r;
    return r;
}
} // namespace

QStringList FontService::registerBundledFonts(const QString &assetsPath)
{
    Registry &r = registry();
    const QDir folder(QDir(assetsPath).filePath(u"fonts"_s));
    // Only readable font files are taken, sorted by name so they are registered in a stable order.
    const QStringList files = folder.entryList({u"*.ttf"_s, u"*.otf"_s},
                                               QDir::Files | QDir::Readable,
                                               QDir::Name);
    QStringList found;
    for (const QString &name : files) {
        const QString path = folder.absoluteFilePath(name);
        auto it = r.familiesByFile.constFind(path);
        if (it == r.familiesByFile.constEnd()) {
            const int id = QFontDatabase::addApplicationFont(path);
            const QStringList families = id < 0 ? QStringList()
                                                : QFontDatabase::applicationFontFamilies(id);
            it = r.familiesByFile.insert(path, families);
            for (const QString &family : families)
                if (!r.families.contains(family))
                    r.families.append(family);
        }
        // The result lists this folder's families, including those registered by an earlier call,
        // each once.
        for (const QString &family : *it)
            if (!found.contains(family))
                found.append(family);
    }
    return found;
}

QStringList FontService::bundledFamilies()
{
    return registry().families;
}

QStringList FontService::reloadBundledFonts(const QString &assetsPath)
{
    Registry &r = registry();
    // Removes every application font, not just the bundled ones, and the registry is emptied to
    // match.
    QFontDatabase::removeAllApplicationFonts();
    r.familiesByFile.clear();
    r.families.clear();
    return registerBundledFonts(assetsPath);
}
