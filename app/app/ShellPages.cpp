#include "app/app/PlaceholderPage.h"

#include "app/app/ShellPages.h"

namespace bn {

PlaceholderPage::PlaceholderPage(const QString& name, QWidget* parent) : QWidget(parent) { setObjectName(name); }

ShellPages ShellPages::placeholders()
{
    auto make = [](const char* name) {
        return [name](const NavigationActions&, QWidget* parent) -> QWidget* {
            return new PlaceholderPage(QString::fromLatin1(name), parent);
        };
    };
    return ShellPages{make("overview-page"), make("cleanup-page"), make("build-caches-page"), make("settings-page")};
}

}  // namespace bn
