/*
 * Prepares what the app needs before its first window: licence texts, a store and one read of
 * local data. The store picked by chooseLocalStore is meant to be passed to readStartupData, which
 * answers through its callback on success and failure alike.
 */
#include "app/app/Startup.h"

#include <QDebug>

#include "app/core/platform/Platform.h"
#include "app/services/DeviceLocalStore.h"
#include "app/services/MemoryLocalStore.h"
#include "base/Logging.h"
#include "engine/LicenseRegistry.h"

namespace bn {

void registerFaceModelLicences(std::shared_ptr<engine::AssetBundle> assets)
{
    // The lambda shares ownership of the bundle because it runs after this function has returned.
    engine::LicenseRegistry::instance().addSource([assets](engine::LicenseEmit emit, std::function<void()> done) {
        struct Model {
            const char* package;
            const char* file;
        };
        static constexpr Model models[] = {
            {"face_detection_yunet", "face_detection_yunet-LICENSE.txt"},
            {"face_recognition_sface", "face_recognition_sface-LICENSE.txt"},
        };
        for (const Model& model : models) {
            const auto text =
                assets ? assets->loadString(QStringLiteral("assets/face_models/") + QString::fromLatin1(model.file))
                       : std::nullopt;
            if (!text) {
                // A missing text fails this source only, never the start.
                qCWarning(bn::lcApp).noquote() << "Licence text missing:" << model.file;
                // Leaves the loop, not the lambda, so done() still runs; a missing first text
                // means the second model is not emitted either.
                break;
            }
            if (!emit(engine::LicenseEntry{{QString::fromLatin1(model.package)}, *text}))
                break;
        }
        done();
    });
}

std::shared_ptr<LocalStore> chooseLocalStore(std::shared_ptr<engine::BinaryMessenger> messenger)
{
    // The messenger is used only by the file store; the memory store drops it.
    if (usesFileLocalStore())
        return std::make_shared<DeviceLocalStore>(std::move(messenger));
    return std::make_shared<MemoryLocalStore>();
}

void readStartupData(const std::shared_ptr<LocalStore>& store, std::function<void(const LocalData&)> done)
{
    store->read().then([done = std::move(done)](const Result<LocalData>& read) {
        if (read.ok()) {
            done(read.value());
            return;
        }
        qCWarning(bn::lcApp).noquote() << "Local data could not be read:" << read.error().message;
        // The caller gets a usable record either way and tells a failure by the error it carries.
        done(LocalData::startupFallback(read.error()));
    });
}

}  // namespace bn
