#pragma once
// Sizes of the themed controls. Desktop systems get denser buttons than phones.
#include <QSize>

namespace bn {

// Padding is given as (horizontal, vertical) in a QSize.
struct ComponentMetrics {
    int buttonMinHeight = 40;  // filled, outlined and text buttons
    QSize filledButtonPadding{16, 10};
    QSize outlinedButtonPadding{16, 10};
    QSize textButtonPadding{12, 10};
    int buttonRadius = 8;
    int buttonLabelPixelSize = 13;
    int filledButtonLabelWeight = 600;
    int otherButtonLabelWeight = 500;

    QSize iconButtonMinSize{36, 36};
    int iconButtonPadding = 8;
    int iconButtonIconSize = 19;
    int backButtonIconSize = 20;  // back and close buttons

    int defaultIconSize = 22;

    int cardRadius = 14;
    QSize listTilePadding{16, 8};

    QSize chipPadding{8, 4};
    int chipRadius = 8;
    int chipIconSize = 18;

    int navigationBarHeight = 72;
    int navigationIconSize = 23;
    int navigationLabelPixelSize = 11;

    int dividerThickness = 1;

    int checkBoxSize = 18;  // the check box square

    int focusRingWidth = 2;  // the ring around the focused control
    int focusRingRadius = 8;

    QSize inputPadding{16, 12};
    int inputRadius = 8;

    int sheetRadius = 24;
    int dialogRadius = 24;

    // The metrics for the platform the app runs on now (see isDesktopPlatform).
    static ComponentMetrics forCurrentPlatform();
};

}  // namespace bn
