#include "host/src/window/MainWindow.h"

#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

#include "host/src/bridge/DesktopBridge.h"
#include "host/src/bridge/HostOptions.h"
#include "host/src/grants/QtFolderPicker.h"

namespace bnhost {

namespace {
const QColor kBackground(16, 18, 22);  // #101216
constexpr QSize kInitialSize(1200, 800);
constexpr QSize kMinimumSize(420, 560);
}

MainWindow::MainWindow(std::shared_ptr<engine::BinaryMessenger> messenger, QWidget* parent)
    : QMainWindow(parent), plugins_(std::make_shared<engine::PluginRegistry>())
{
    resize(kInitialSize);
    setMinimumSize(kMinimumSize);
    // The app library fills this content area; installing it keeps the frame.
    rootView_ = new QWidget(this);
    rootView_->setObjectName(QStringLiteral("app-root-view"));
    const QRect frame = geometry();
    setCentralWidget(rootView_);
    setGeometry(frame);

    setWindowTitle(QStringLiteral("BrightNook"));
    // Always dark, whatever the desktop's colour scheme.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    palette.setColor(QPalette::Base, kBackground);
    setPalette(palette);
    setAutoFillBackground(true);

    // No plugin of the app library has a Linux counterpart: the file-selector
    // plugin is never called by the app, and mail sign-in is not configured.
    HostOptions options;
    options.picker = std::make_shared<QtFolderPicker>(this);
    desktop_ = std::make_unique<DesktopBridge>(std::move(messenger), std::move(options));
}

MainWindow::~MainWindow() = default;

void MainWindow::showStartFailure(const QString& reason)
{
    auto* layout = new QVBoxLayout(rootView_);
    auto* label = new QLabel(QStringLiteral("BrightNook could not start: %1").arg(reason), rootView_);
    label->setObjectName(QStringLiteral("start-failure"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

}  // namespace bnhost
