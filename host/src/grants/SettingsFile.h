#pragma once
// The host's settings file: one JSON object of keys and values, read whole and
// replaced atomically (temporary file, then rename; mode 0600).
#include <nlohmann/json.hpp>
#include <string>

namespace bnhost {

class SettingsFile {
public:
    enum class Status { missing, loaded, broken };

    explicit SettingsFile(std::string path);
    const std::string& path() const { return path_; }

    // missing: no file (out is an empty object); loaded: out holds the object;
    // broken: the file exists but is not a readable regular file of at most
    // 64 MiB holding a JSON object.
    Status read(nlohmann::ordered_json& out) const;
    // Writes `settings` atomically, creating the folder (0700) when needed.
    bool write(const nlohmann::ordered_json& settings) const;

private:
    std::string path_;
};

}  // namespace bnhost
