#pragma once
// Opens the contacts screen over the page `context` lives in, with a back
// button that closes it.
//
//   routes.openContacts = [&container](QWidget* context) { openContacts(context, container); };
#include <QWidget>

#include "app/core/state/ProviderContainer.h"

namespace bn {

// False (and nothing shown) when `context` is on no PageStack. `container`
// must outlive the screen.
bool openContacts(QWidget* context, ProviderContainer& container);

}  // namespace bn
