#pragma once
// Opens the mail screen over the page `context` lives in; its back (or
// close) takes it off again.
//
//   routes.openMail = [&container](QWidget* context) { openMail(context, container); };
#include <QWidget>

#include "app/core/state/ProviderContainer.h"

namespace bn {

// False (and nothing shown) when `context` is on no PageStack. `container`
// must outlive the screen.
bool openMail(QWidget* context, ProviderContainer& container);

}  // namespace bn
