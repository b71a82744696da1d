#pragma once
// The root view: the one state container of the app, the dark theme, and the
// navigation shell.
#include <QWidget>
#include <memory>
#include <vector>

#include "app/core/state/ProviderContainer.h"

namespace bn {

class AppShell;

class BrightNookApp : public QWidget {
    Q_OBJECT
public:
    // `overrides` are the start-up values (store, local data read, messenger).
    explicit BrightNookApp(std::vector<Override> overrides, QWidget* parent = nullptr);
    ~BrightNookApp() override;

    ProviderContainer& container() { return *container_; }
    AppShell* shell() const { return shell_; }

private:
    std::unique_ptr<ProviderContainer> container_;
    AppShell* shell_ = nullptr;
};

}  // namespace bn
