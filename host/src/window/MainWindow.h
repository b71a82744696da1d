#pragma once
// The host's one window: dark, titled "BrightNook", whose content area the app
// library fills. It owns the desktop bridge that serves the app's requests.
#include <QMainWindow>
#include <memory>

#include "engine/BinaryMessenger.h"
#include "engine/PluginRegistry.h"

namespace bnhost {

class HostBridge;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(std::shared_ptr<engine::BinaryMessenger> messenger, QWidget* parent = nullptr);
    ~MainWindow() override;

    QWidget* rootView() const { return rootView_; }
    std::shared_ptr<engine::PluginRegistry> plugins() const { return plugins_; }
    HostBridge* desktop() const { return desktop_.get(); }

    // Shown in the content area when the app library cannot be started.
    void showStartFailure(const QString& reason);

private:
    QWidget* rootView_ = nullptr;
    std::shared_ptr<engine::PluginRegistry> plugins_;
    std::unique_ptr<HostBridge> desktop_;
};

}  // namespace bnhost
