/*
 * Stores shared plugins in a map by name; registering a name again replaces the earlier entry.
 */
#include "engine/PluginRegistry.h"

namespace engine {

void PluginRegistry::registerPlugin(const QString& name, std::shared_ptr<Plugin> plugin)
{
    plugins_[name] = std::move(plugin);
}

std::shared_ptr<Plugin> PluginRegistry::plugin(const QString& name) const
{
    auto it = plugins_.find(name);
    return it == plugins_.end() ? nullptr : it->second;
}

}  // namespace engine
