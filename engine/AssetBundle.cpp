/*
 * Serves assets from files below one root folder. A key becomes a path only after it passes the
 * check; a refused key and a file that cannot be opened both give nullopt. Bytes are read from
 * disk on each call, while text is read through the same path and then kept in a hash behind a
 * mutex, so later changes to a file already read as text are not seen.
 */
#include "engine/AssetBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <mutex>

namespace engine {

namespace {

// A key is a relative path inside the bundle; anything that could leave the
// root (absolute paths, "..", empty parts) is not an asset.
bool isValidKey(const QString& key)
{
    if (key.isEmpty() || key.startsWith(QLatin1Char('/')) || key.contains(QLatin1Char('\\')) || key.contains(QChar(0)))
        return false;
    // The split keeps empty parts, so "a//b" and "a/" are refused below.
    const QStringList parts = key.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

class DirectoryAssetBundle final : public AssetBundle {
public:
    explicit DirectoryAssetBundle(QString root) : root_(std::move(root)) {}

    std::optional<QByteArray> load(const QString& key) override
    {
        if (!isValidKey(key))
            return std::nullopt;
        QFile file(root_ + QLatin1Char('/') + key);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    std::optional<QString> loadString(const QString& key) override
    {
        {
            std::lock_guard lock(mutex_);
            auto it = strings_.constFind(key);
            if (it != strings_.constEnd())
                return *it;
        }
        // Read without the lock, so a slow file does not hold up other threads. Two threads may
        // both load the same key; the later insert replaces the earlier. A failure is not stored,
        // so the next call tries again.
        auto bytes = load(key);
        if (!bytes)
            return std::nullopt;
        QString text = QString::fromUtf8(*bytes);
        std::lock_guard lock(mutex_);
        strings_.insert(key, text);
        return text;
    }

private:
    QString root_;
    std::mutex mutex_;
    QHash<QString, QString> strings_;
};

}  // namespace

std::shared_ptr<AssetBundle> createDirectoryAssetBundle(const QString& root)
{
    return std::make_shared<DirectoryAssetBundle>(root);
}

// Needs the application object, which supplies the program's folder: /opt/x/bin leads to
// /opt/x/share/brightnook.
std::shared_ptr<AssetBundle> createDefaultAssetBundle()
{
    return createDirectoryAssetBundle(
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/brightnook")));
}

}  // namespace engine
