#include "app/app/BrightNookApp.h"

#include <QApplication>
#include <QLocale>
#include <QVBoxLayout>

#include "app/app/AppPages.h"
#include "app/app/AppShell.h"
#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/EnterActivation.h"

namespace bn {

BrightNookApp::BrightNookApp(std::vector<Override> overrides, QWidget* parent)
    : QWidget(parent),
      container_(std::make_unique<ProviderContainer>(std::move(overrides)))
{
    setObjectName(QStringLiteral("brightnook-app"));
    // One dark theme whatever the stored theme setting says.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        AppTheme::build().apply(*app);
        installEnterActivation(*app);
    }
    // The app speaks US English only, whatever the system's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    container_->attachTo(this);
    if (QWidget* top = window(); top != this)
        top->setWindowTitle(QStringLiteral("BrightNook"));
    setWindowTitle(QStringLiteral("BrightNook"));

    shell_ = new AppShell(appShellPages(*container_), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);
}

BrightNookApp::~BrightNookApp()
{
    // The pages watch the container: they go before it does.
    delete shell_;
    shell_ = nullptr;
}

}  // namespace bn
