#pragma once
// How large a dialog or sheet may be over its window: the one rule every
// dialog and sheet of the app follows, so that each fits the window at every
// size the window allows (its content wraps or scrolls inside).
//
// A dialog keeps 24 px of its window clear on every side; a sheet takes at
// most the window's full width up to 640 and 90% of its height.
#include <QMargins>
#include <QSize>

class QWidget;

namespace bn {

inline constexpr QMargins kDialogWindowMargins{24, 24, 24, 24};
inline constexpr int kSheetMaxWidth = 640;

// The largest dialog over a window of size `window`.
QSize dialogRoom(const QSize& window);
// The largest sheet over a window of size `window`.
QSize sheetRoom(const QSize& window);

// Keeps `dialog` within its parent's window: its maximum size (and, when
// larger, its minimum) is capped to dialogRoom of that window now and
// whenever the window is resized, and it stays centred over the window.
// While it is open it grows, within those caps, when its content comes to
// need more height (text rewrapped at its real width, buttons stacked).
// The sizes the dialog asked for before the call are kept as the upper
// bounds. Nothing happens for a dialog without a parent.
void keepDialogInWindow(QWidget* dialog);

}  // namespace bn
