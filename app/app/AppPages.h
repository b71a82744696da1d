#pragma once
#include "app/app/ShellPages.h"
#include "app/core/state/ProviderContainer.h"

namespace bn {

// The shell's pages for this build of the app.
ShellPages appShellPages(ProviderContainer& container);

}  // namespace bn
