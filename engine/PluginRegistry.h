#pragma once
// Plugins registered by the host, found by the app by name.
#include <QString>
#include <map>
#include <memory>

namespace engine {

class Plugin {
public:
    virtual ~Plugin() = default;
};

class PluginRegistry {
public:
    void registerPlugin(const QString& name, std::shared_ptr<Plugin> plugin);
    std::shared_ptr<Plugin> plugin(const QString& name) const;  // nullptr when absent

private:
    std::map<QString, std::shared_ptr<Plugin>> plugins_;
};

}  // namespace engine
