#include "host/src/window/MainWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "base/Logging.h"
#include "host/src/bridge/HostBridge.h"
#include "host/src/bridge/HostOptions.h"
#include "host/src/grants/QtFolderPicker.h"
#include "host/src/window/WindowPlacement.h"

namespace bnhost {

namespace {
const QColor kBackground(16, 18, 22);  // #101216
constexpr QSize kInitialSize(1200, 800);
constexpr QSize kMinimumSize(420, 560);
}  // namespace

MainWindow::MainWindow(std::shared_ptr<engine::BinaryMessenger> messenger, QWidget* parent, std::string placementFile)
    : QWidget(parent, Qt::Window),
      placementFile_(std::move(placementFile)),
      plugins_(std::make_shared<engine::PluginRegistry>())
{
    setMinimumSize(kMinimumSize);
    // The app library fills this content area. The size is set once it is in
    // place; the position only from a remembered placement whose title bar
    // lies on a screen, else the window manager places the window.
    rootView_ = new QWidget(this);
    rootView_->setObjectName(QStringLiteral("app-root-view"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(rootView_);
    // The content area comes in the turn after the window is first shown: a
    // window shown with visible content maps several milliseconds later.
    rootView_->hide();
    QSize size = kInitialSize;
    if (const QScreen* screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size.expandedTo(kMinimumSize));
    restorePlacement();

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

void MainWindow::restorePlacement()
{
    if (placementFile_.empty())
        return;
    const std::optional<WindowPlacement> saved = readWindowPlacement(placementFile_);
    if (!saved)
        return;
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    const PlacementFit fit = fitWindowPlacement(*saved, screens, kMinimumSize);
    resize(fit.size);
    if (fit.position)
        move(*fit.position);
    if (fit.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!rootView_->isVisibleTo(this))
        QTimer::singleShot(0, rootView_, &QWidget::show);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!placementFile_.empty()) {
        // A maximized window remembers the size it returns to.
        const bool maximized = isMaximized();
        const QRect normal = maximized ? normalGeometry() : geometry();
        const QPoint frameOffset = geometry().topLeft() - pos();
        WindowPlacement placement{maximized ? normal.topLeft() - frameOffset : pos(), normal.size(), maximized};
        if (!writeWindowPlacement(placementFile_, placement))
            qCWarning(bn::lcHost) << "The window's size and place could not be saved.";
    }
    QWidget::closeEvent(event);
}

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
