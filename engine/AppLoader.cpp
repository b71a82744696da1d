#include "engine/AppEntry.h"

#include <dlfcn.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace engine {

namespace {

QString lastDlError()
{
    const char* error = dlerror();
    return error ? QString::fromLocal8Bit(error) : QStringLiteral("unknown error");
}

}  // namespace

LoadResult loadAndRunApp(AppContext* context, const QString& libraryPath)
{
    QStringList candidates;
    if (!libraryPath.isEmpty()) {
        candidates << libraryPath;
    } else {
        const QString dir = QCoreApplication::applicationDirPath();
        candidates << dir + QStringLiteral("/libApp.so") << QDir::cleanPath(dir + QStringLiteral("/../lib/libApp.so"));
    }

    QString path;
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty())
        return {false,
                QStringLiteral("App library not found (looked for %1)").arg(candidates.join(QStringLiteral(", ")))};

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
