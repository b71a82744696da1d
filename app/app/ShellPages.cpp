#include "app/app/ShellPages.h"

#include <QWidget>

namespace bn {

ShellPages ShellPages::placeholders()
{
    // An empty page keeps the properties the shell sets on it as dynamic ones.
    auto make = [](const char* name) {
        return [name](const NavigationActions&, QWidget* parent) -> QWidget* {
            auto* page = new QWidget(parent);
            page->setObjectName(QString::fromLatin1(name));
            return page;
        };
    };
    return ShellPages{make("overview-page"), make("cleanup-page"), make("build-caches-page"), make("settings-page")};
}

}  // namespace bn
