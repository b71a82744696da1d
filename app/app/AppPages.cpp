#include "app/app/AppPages.h"

namespace bn {

ShellPages appShellPages(ProviderContainer& container)
{
    (void)container;
    return ShellPages::placeholders();
}

}  // namespace bn
