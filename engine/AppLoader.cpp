#include "engine/AppEntry.h"

#include <dlfcn.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace engine {

namespace {

QString lastDlError()
{
    const char* error = dlerror();
    return error ? QString::fromLocal8Bit(error) : QStringLiteral("unknown error");
}

// libApp.so sits beside the engine library: in the build's lib/, and in the
// private library folder of an installed tree, where the programs find the
// engine through their run path.
QString appLibraryBesideEngine()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&loadAndRunApp), &info) == 0 || !info.dli_fname)
        return QString::fromLatin1(kAppLibrary);
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteDir().filePath(QString::fromLatin1(kAppLibrary));
}

}  // namespace

LoadResult loadAndRunApp(AppContext* context, const QString& libraryPath)
{
    const QString path = libraryPath.isEmpty() ? appLibraryBesideEngine() : libraryPath;
    if (!QFileInfo::exists(path))
        return {false, QStringLiteral("App library not found (looked for %1)").arg(path)};

    // The library stays loaded for the life of the process. Its calls into
    // other libraries are bound when first made, not all before the window
    // fills (the libraries themselves still load now, or the load fails).
    dlerror();
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return {false, QStringLiteral("Cannot load %1: %2").arg(path, lastDlError())};

    dlerror();
    void* symbol = dlsym(handle, kAppEntrySymbol);
    if (!symbol)
        return {false,
                QStringLiteral("No entry %1 in %2: %3").arg(QLatin1String(kAppEntrySymbol), path, lastDlError())};

    auto entry = reinterpret_cast<AppEntryFunction>(symbol);
    const int status = entry(context);
    if (status != 0)
        return {false, QStringLiteral("The app entry in %1 failed with status %2").arg(path).arg(status)};
    return {true, {}};
}

}  // namespace engine
