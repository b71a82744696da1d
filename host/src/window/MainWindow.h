#pragma once
// The host's one window: dark, titled "BrightNook", whose content area the app
// library fills. It owns the desktop bridge that serves the app's requests.
// Given a placement file, it opens where and as large as it last closed and
// writes the file again when it closes. A plain top-level widget: the window
// has no menu, tool or status bar, and a QMainWindow maps markedly later.
#include <QWidget>
#include <memory>
#include <string>

#include "engine/BinaryMessenger.h"
#include "engine/PluginRegistry.h"

namespace bnhost {

class HostBridge;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // `placementFile` empty: the size and place are not remembered.
    explicit MainWindow(std::shared_ptr<engine::BinaryMessenger> messenger, QWidget* parent = nullptr,
                        std::string placementFile = {});
    ~MainWindow() override;

    QWidget* rootView() const { return rootView_; }
    std::shared_ptr<engine::PluginRegistry> plugins() const { return plugins_; }
    HostBridge* desktop() const { return desktop_.get(); }

    // Shown in the content area when the app library cannot be started.
    void showStartFailure(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void restorePlacement();

    std::string placementFile_;
    QWidget* rootView_ = nullptr;
    std::shared_ptr<engine::PluginRegistry> plugins_;
    std::unique_ptr<HostBridge> desktop_;
};

}  // namespace bnhost
