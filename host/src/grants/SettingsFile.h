#pragma once
// The host's settings file: one JSON object of keys and values, read whole and
// changed only as a read-modify-write under an exclusive lock that every
// running copy takes ("<path>.lock"), so no copy loses another's change.
//
// A settings file that is a symbolic link (kept in a dotfiles repository, say)
// stays one: the new text replaces the link's target atomically, in the
// target's folder. An unchanged document is never written back.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace bnhost {

class SettingsFile {
public:
    enum class Status { missing, loaded, broken };
    enum class Update { unchanged, written, broken, failed, danglingLink };

    explicit SettingsFile(std::string path);
    const std::string& path() const { return path_; }

    // missing: no file (out is an empty object); loaded: out holds the object;
    // broken: the file exists but is not a readable regular file of at most
    // 64 MiB holding a JSON object nested at most 128 levels deep.
    Status read(nlohmann::ordered_json& out) const;

    // Under the lock: reads the settings (an empty object when missing), lets
    // `change` edit them and writes them back when they differ from what was
    // read (folders created 0700, file mode 0600). `change` sees `settings`
    // only when the file is missing or loaded; it answers false to write
    // nothing. broken: the file is not readable as `read` says and was left as
    // it is; failed: the lock, the folder or the write failed (nothing changed);
    // danglingLink: the settings file is a link to nothing, so there is no
    // file to replace (nothing changed).
    Update update(const std::function<bool(nlohmann::ordered_json& settings)>& change) const;

    // The text of the link at the path ("" when it is none).
    std::string linkText() const;

private:
    std::string path_;
};

}  // namespace bnhost
