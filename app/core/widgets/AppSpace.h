#pragma once
// Widths shared by every page.
class QWidget;

namespace bn {

struct AppSpace {
    static constexpr int kWideContentMaxWidth = 1120;
    static constexpr int kNarrowContentMaxWidth = 640;
    static constexpr int kWideWindowWidth = 900;

    // The default maximum width of a page body: 1120 on a desktop system whose
    // window (the whole window, not the page) is at least 900 wide, else 640.
    static int contentMaxWidth(const QWidget* context);
    static int contentMaxWidthForWindowWidth(int windowWidth);
};

}  // namespace bn
