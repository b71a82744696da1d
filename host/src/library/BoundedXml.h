#pragma once
// A first, linear pass over an XML document the host did not write (the
// desktop's recently-used.xbel) before
// QXmlStreamReader reads it. The reader checks every attribute of an element
// against all earlier ones and every prefix against the namespaces of all open
// elements, so one element with 160,000 attributes, or nesting thousands
// deep, would hold the worker for minutes. This pass counts attributes per
// element, elements and depth in one walk over the bytes and refuses a
// document over its limits; a document type with an internal subset (entity
// declarations) is refused too. It asks `stopped` every 64 KiB.
//
//   const XmlCheck check = checkXml(text, {.maxAttributes = 64, .maxElements = 1'000'000, .maxDepth = 64}, stopped);
//   if (check != XmlCheck::within) return {};   // nothing read
//
// Malformed markup that stays within the limits passes: the reader reports it.
#include <cstddef>
#include <functional>
#include <string_view>

namespace bnhost::library {

struct XmlLimits {
    std::size_t maxAttributes = 64;  // per element, namespace declarations included
    std::size_t maxElements = 100'000;
    std::size_t maxDepth = 64;
};

enum class XmlCheck { within, overLimit, stopped };

// A stop request from the caller; empty: never stops.
using StopCheck = std::function<bool()>;

XmlCheck checkXml(std::string_view text, const XmlLimits& limits, const StopCheck& stopped = {});

}  // namespace bnhost::library
