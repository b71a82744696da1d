#include "host/src/window/MainWindow.h"

#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QVBoxLayout>

#include "host/src/bridge/HostBridge.h"
#include "host/src/bridge/HostOptions.h"
#include "host/src/grants/QtFolderPicker.h"

namespace bnhost {

namespace {
const QColor kBackground(16, 18, 22);  // #101216
constexpr QSize kInitialSize(1200, 800);
constexpr QSize kMinimumSize(420, 560);
}  // namespace

MainWindow::MainWindow(std::shared_ptr<engine::BinaryMessenger> messenger, QWidget* parent)
    : QMainWindow(parent),
      plugins_(std::make_shared<engine::PluginRegistry>())
{
    setMinimumSize(kMinimumSize);
    // The app library fills this content area. The size is set once it is in
    // place; the position is never set, so the window manager places the
    // window with its title bar on screen.
    rootView_ = new QWidget(this);
    rootView_->setObjectName(QStringLiteral("app-root-view"));
    setCentralWidget(rootView_);
    QSize size = kInitialSize;
    if (const QScreen* screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size.expandedTo(kMinimumSize));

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
    desktop_ = std::make_unique<HostBridge>(std::move(messenger), std::move(options));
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
