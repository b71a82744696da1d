#pragma once
// Path texts. Paths are byte strings (Linux names need not be UTF-8);
// containment compares whole components, never string prefixes.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bn {

// The non-empty components of `path` ("/a//b/" -> {"a", "b"}).
std::vector<std::string_view> pathComponents(std::string_view path);

// True for an absolute path without NUL, without empty, "." or ".."
// components and without a trailing "/" ("/" itself is clean).
bool isCleanAbsolutePath(std::string_view path);

// Makes an absolute path clean: drops empty and "." components and applies
// ".." lexically (never above "/"). Relative paths and paths with a NUL give
// nullopt.
std::optional<std::string> normalizeAbsolutePath(std::string_view path);

// True when `path` lies strictly inside `root` (a path is not inside itself),
// comparing whole components: "/h/proj2" is not inside "/h/proj". Both must be
// clean absolute paths; anything else (a ".." component, say) answers false.
bool isStrictlyInside(std::string_view path, std::string_view root);

// The path of `path` relative to `root`, when strictly inside it (clean paths).
std::optional<std::string_view> relativeInside(std::string_view path, std::string_view root);

// Last component of a clean absolute path ("" for "/").
std::string_view lastComponent(std::string_view path);

// "/a/b/c" -> {"/a/b", "c"}; "/c" -> {"/", "c"}; "c" -> {".", "c"}.
std::pair<std::string, std::string> splitParent(std::string_view path);

// Joins a clean absolute folder path and a relative name ("a" or "a/b").
std::string joinPath(std::string_view folder, std::string_view name);

}  // namespace bn
