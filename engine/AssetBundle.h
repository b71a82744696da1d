#pragma once
// Read-only application assets by key ("assets/face_models/...").
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace engine {

class AssetBundle {
public:
    virtual ~AssetBundle() = default;
    // Bytes of an asset, nullopt when missing.
    virtual std::optional<QByteArray> load(const QString& key) = 0;
    // Cached UTF-8 text load.
    virtual std::optional<QString> loadString(const QString& key) = 0;
};

// Assets looked up in `root` (key appended), e.g. <prefix>/share/brightnook.
std::shared_ptr<AssetBundle> createDirectoryAssetBundle(const QString& root);
// The installed assets next to the running program: <exe>/../share/brightnook.
std::shared_ptr<AssetBundle> createDefaultAssetBundle();

}  // namespace engine
