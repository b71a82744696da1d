#pragma once
// The scrolling body of a page: a column at most as wide as the page's
// maximum width, with margins 24 left, top and right and 32 below, centred
// as the window's widest pages are (a narrower page starts at their left
// edge), so every page's content starts at the same place.
//
// A page may give a refresh action. Desktop systems have no pull-to-refresh
// gesture, so the action runs on F5 or Ctrl+R (while the page is visible) or
// through refresh(), and a thin busy bar shows at the top until it finishes.
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <optional>

class QProgressBar;
class QVBoxLayout;

namespace bn {

class PageContent : public QScrollArea {
    Q_OBJECT
public:
    // The action gets a completion callback to call once, when it is done.
    using RefreshAction = std::function<void(std::function<void()> done)>;

    explicit PageContent(QWidget* parent = nullptr);

    // The column the page's children go into (they fill its width).
    QVBoxLayout* columnLayout() const { return columnLayout_; }
    QWidget* column() const { return column_; }
    void addWidget(QWidget* child, int stretch = 0);
    void addStretch();

    // nullopt: AppSpace::contentMaxWidth of the window.
    void setMaxWidth(std::optional<int> maxWidth);
    int effectiveMaxWidth() const;

    void setRefreshAction(RefreshAction action);
    bool isRefreshing() const { return refreshing_; }
    // Runs the refresh action unless none is set or one is still running.
    void refresh();

Q_SIGNALS:
    void refreshingChanged(bool refreshing);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void watchWindow();
    void updateMaxWidth();
    void finishRefresh(quint64 run);
    void placeIndicator();

    QWidget* band_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    QProgressBar* indicator_ = nullptr;
    std::optional<int> maxWidth_;
    QPointer<QWidget> watchedWindow_;
    RefreshAction refreshAction_;
    bool refreshing_ = false;
    quint64 refreshRun_ = 0;
};

}  // namespace bn
