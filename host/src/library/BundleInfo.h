#pragma once
// What an application bundle says about itself in "Contents/Info.plist" (an
// XML property list): its identifier and the name of its executable. The file
// is opened below the bundle without following links, must be a regular file
// of at most 1 MiB, and is parsed with QXmlStreamReader; a binary property
// list or anything malformed gives no values.
#include <map>
#include <optional>
#include <string>

#include "host/src/library/BoundedXml.h"

namespace bnhost::library {

struct BundleInfo {
    std::string identifier;  // CFBundleIdentifier, "" when absent
    std::string executable;  // CFBundleExecutable, "" when absent
};

// `bundleFd`: the bundle folder, opened. nullopt when Info.plist cannot be
// read or parsed, is over kPlistLimits, or a stop was requested (`stopped`).
std::optional<BundleInfo> readBundleInfo(int bundleFd, const StopCheck& stopped = {});
std::optional<BundleInfo> readBundleInfo(const std::string& bundlePath, const StopCheck& stopped = {});

inline constexpr XmlLimits kPlistLimits{.maxAttributes = 64, .maxElements = 50'000, .maxDepth = 64};

// The top-level string values of an XML property list (exposed for tests).
std::optional<std::map<std::string, std::string>> plistStrings(const std::string& xml, const StopCheck& stopped = {});

}  // namespace bnhost::library
