#pragma once
// Where and how large the main window was when it last closed, kept in the
// user's configuration folder ("BrightNook/window.json") so the next start
// opens it there again, as desktop programs do.
//
//   if (auto saved = readWindowPlacement(file)) {
//       const PlacementFit fit = fitWindowPlacement(*saved, screens, minimum);
//       ...
//   }
//   writeWindowPlacement(file, {window.pos(), window.size(), window.isMaximized()});
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <string>

namespace bnhost {

struct WindowPlacement {
    QPoint position;  // of the frame's top-left corner
    QSize size;       // of the content, as it is when not maximized
    bool maximized = false;
};

// What to apply now: the size bounded to the screen (and at least the
// minimum), and the position only when the window's top edge would lie on a
// screen, so its title bar stays in reach; otherwise the window manager places it.
struct PlacementFit {
    QSize size;
    std::optional<QPoint> position;
    bool maximized = false;
};

// The configuration folder's "BrightNook/window.json".
std::string defaultWindowPlacementFile();

// nullopt when the file is missing, unreadable or not a placement.
std::optional<WindowPlacement> readWindowPlacement(const std::string& file);
// Writes the file atomically, creating its folder; false when that fails.
bool writeWindowPlacement(const std::string& file, const WindowPlacement& placement);

// `screens`: the available area of each screen, the first being the primary.
PlacementFit fitWindowPlacement(const WindowPlacement& saved, const QList<QRect>& screens, const QSize& minimum);

}  // namespace bnhost
