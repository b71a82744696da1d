/*
 * Finds the face engine module on disk, opens it with dlopen and calls its entry to build a
 * pipeline. The search runs on the first call; its result, found or not, is kept for the rest of
 * the process, so later calls go straight to the entry or throw at once.
 */
#include "app/features/people/data/FaceEngineLoader.h"

#include <dlfcn.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <mutex>
#include <stdexcept>

#include "app/face_engine/FaceEngineModule.h"
#include "base/Logging.h"

namespace bn {

namespace {

// The folder of the binary this code is part of: libApp.so in the product,
// the program itself when it links the app statically (tests, benchmarks).
QString ownFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&loadFaceEngineModule), &info) != 0 && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QCoreApplication::applicationDirPath();
}

FaceEngineEntry findEntry()
{
    const QString module = QString::fromLatin1(kFaceEngineModule);
    QStringList candidates;
    // For a program in /x/bin this looks in /x/bin and then /x/lib, after the same two places for
    // the binary holding this code. The first module that loads and has the entry wins.
    for (const QString& dir : {ownFolder(), QCoreApplication::applicationDirPath()})
        candidates << dir + u'/' + module << QDir::cleanPath(dir + QStringLiteral("/../lib/") + module);
    for (const QString& candidate : candidates) {
        if (!QFileInfo::exists(candidate))
            continue;
        // RTLD_NOW makes an unresolved symbol fail here rather than in a later call. The handle is
        // not closed, as the returned entry points into the module.
        void* handle = dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            qCWarning(lcApp, "Face engine module %s did not load: %s", qPrintable(candidate), dlerror());
            continue;
        }
        if (void* entry = dlsym(handle, kFaceEngineEntry))
            return reinterpret_cast<FaceEngineEntry>(entry);
        qCWarning(lcApp, "Face engine module %s has no entry", qPrintable(candidate));
    }
    qCWarning(lcApp, "Face engine module not found (looked for %s)", qPrintable(candidates.join(QStringLiteral(", "))));
    return nullptr;
}

}  // namespace

std::unique_ptr<FacePipeline> loadFaceEngineModule(const FaceModelPaths& paths)
{
    static std::once_flag once;
    static FaceEngineEntry entry = nullptr;
    std::call_once(once, [] { entry = findEntry(); });
    if (!entry)
        throw std::runtime_error("face engine module not available");
    return std::unique_ptr<FacePipeline>(entry(&paths));
}

}  // namespace bn
