#pragma once
// The progress panel of every desktop scan and removal: title and optional
// stop button, a progress bar, the count line and the paths just visited.
#include <QFrame>
#include <functional>
#include <optional>

#include "app/features/desktop_shared/application/ScanPanelModel.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace bn {

class BuildCacheScanPanel : public QFrame {
    Q_OBJECT
public:
    explicit BuildCacheScanPanel(QWidget* parent = nullptr);

    void setModel(const BuildCacheScanPanelModel& model);
    const BuildCacheScanPanelModel& model() const { return model_; }

    QLabel* titleLabel() const { return title_; }
    QPushButton* stopButton() const { return stop_; }
    QProgressBar* progressBar() const { return bar_; }
    QLabel* countLabel() const { return count_; }
    // The count line's text for a model.
    static QString countText(const BuildCacheScanPanelModel& model);
    // Whether the bar runs without a proportion.
    static bool running(const BuildCacheScanPanelModel& model);

Q_SIGNALS:
    void stopClicked();

private:
    void showPaths(const QStringList& paths);

    BuildCacheScanPanelModel model_;
    QLabel* title_;
    QPushButton* stop_;
    QProgressBar* bar_;
    QLabel* count_;
    QWidget* paths_;
    QVBoxLayout* pathsLayout_;
    QStringList shownPaths_;
    bool pathsShown_ = false;
};

}  // namespace bn
