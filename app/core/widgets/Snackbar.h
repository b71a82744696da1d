#pragma once
// A short message at the bottom of a window: the text in the surface colour on
// on-surface, 16 from the window's edges and 16 above any bar marked with
// keepClear (a navigation bar, a page's bottom bar), which stays usable: the
// message lets clicks through. A window shows one at a time: a new one hides
// the current one. It hides itself after `ms`, counted on `timer` (the app's
// injected one-shot timer) or, without one, on a QTimer.
//
//   showSnackbar(this, QStringLiteral("2 removals confirmed."), ref.read(oneShotTimerProvider));
#include <QLabel>
#include <functional>

namespace bn {

using SnackbarTimer = std::function<void(int ms, std::function<void()> callback)>;

class Snackbar : public QLabel {
    Q_OBJECT
public:
    static constexpr int kDefaultMs = 4000;
    Snackbar(const QString& text, QWidget* window);

    // The snackbar shown over `window` now, or nullptr.
    static Snackbar* current(const QWidget* window);
    // Snackbars are placed above `bar` while it is shown.
    static void keepClear(QWidget* bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
};

Snackbar* showSnackbar(QWidget* context, const QString& text, const SnackbarTimer& timer = {},
                       int ms = Snackbar::kDefaultMs);

}  // namespace bn
