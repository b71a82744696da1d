/*
 * Keeps the window's position, size and maximized state in a small JSON file and turns a stored
 * state into one that suits the screens of the moment. A file counts as a whole: one absent,
 * mistyped or out-of-range key discards it. Fitting touches no file, so the caller hands over what
 * was read together with the current screens and a minimum size.
 */
#include "host/src/window/WindowPlacement.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/AtomicFile.h"
#include "base/CappedFile.h"
#include "base/Folders.h"
#include "base/Paths.h"
#include "base/UserFolders.h"

namespace bnhost {

namespace {

constexpr std::size_t kMaxFileBytes = 4096;
constexpr int kLargestSide = 100000;
// The part of the top edge that must lie on a screen: enough of the title
// bar to grab it.
constexpr int kReachableWidth = 120;
constexpr int kReachableHeight = 24;

// Accepts an integer from low to high, both included; 12.0 or "12" gives nullopt. The comparison
// runs in 64 bits, so 4294967297 is refused instead of turning into 1 in the final cast to int.
std::optional<int> number(const nlohmann::json& doc, const char* key, int low, int high)
{
    const auto found = doc.find(key);
    if (found == doc.end() || !found->is_number_integer())
        return std::nullopt;
    const auto value = found->get<std::int64_t>();
    if (value < low || value > high)
        return std::nullopt;
    return int(value);
}

}  // namespace

std::string defaultWindowPlacementFile() { return bn::fs::configHome() + "/BrightNook/window.json"; }

std::optional<WindowPlacement> readWindowPlacement(const std::string& file)
{
    const std::optional<std::string> text = bn::fs::readCappedFile(file, kMaxFileBytes);
    if (!text)
        return std::nullopt;
    // With exceptions off, malformed text gives a discarded value, which is not an object, so the
    // next check covers both cases.
    const auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_object())
        return std::nullopt;
    // Coordinates may be negative because a screen can lie left of or above the primary one.
    const auto x = number(doc, "x", -kLargestSide, kLargestSide);
    const auto y = number(doc, "y", -kLargestSide, kLargestSide);
    const auto width = number(doc, "width", 1, kLargestSide);
    const auto height = number(doc, "height", 1, kLargestSide);
    const auto maximized = doc.find("maximized");
    if (!x || !y || !width || !height || maximized == doc.end() || !maximized->is_boolean())
        return std::nullopt;
    return WindowPlacement{QPoint(*x, *y), QSize(*width, *height), maximized->get<bool>()};
}

bool writeWindowPlacement(const std::string& file, const WindowPlacement& placement)
{
    const nlohmann::ordered_json doc = {{"x", placement.position.x()},
                                        {"y", placement.position.y()},
                                        {"width", placement.size.width()},
                                        {"height", placement.size.height()},
                                        {"maximized", placement.maximized}};
    if (!bn::fs::makeFolders(bn::splitParent(file).first, 0700))
        return false;
    return !bn::fs::writeFileAtomically(file, doc.dump() + "\n", {.mode = 0600});
}

PlacementFit fitWindowPlacement(const WindowPlacement& saved, const QList<QRect>& screens, const QSize& minimum)
{
    PlacementFit fit;
    fit.maximized = saved.maximized;
    // An 800-wide window saved at x 1800 on a 1920-wide screen starting at 0 has its strip on
    // columns 1800 to 1919 and keeps its position; at 1801 the strip leaves the screen and the
    // position stays unset.
    const QRect reachable(saved.position, QSize(std::min(saved.size.width(), kReachableWidth), kReachableHeight));
    QRect room = screens.isEmpty() ? QRect() : screens.first();
    for (const QRect& screen : screens) {
        if (screen.contains(reachable)) {
            fit.position = saved.position;
            room = screen;
            break;
        }
    }
    // The minimum is applied last, so it wins over a smaller screen. Without any screens the saved
    // size is not bounded.
    fit.size = room.isEmpty() ? saved.size : saved.size.boundedTo(room.size());
    fit.size = fit.size.expandedTo(minimum);
    return fit;
}

}  // namespace bnhost
