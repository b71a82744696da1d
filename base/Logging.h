#pragma once
// The logging categories of BrightNook. Every message goes through one of
// them, so a user can turn a part on or off with QT_LOGGING_RULES, for
// example "brightnook.host.debug=true".
#include <QLoggingCategory>

namespace bn {

Q_DECLARE_LOGGING_CATEGORY(lcEngine)  // "brightnook.engine": channels, loading
Q_DECLARE_LOGGING_CATEGORY(lcApp)     // "brightnook.app": start-up, controllers
Q_DECLARE_LOGGING_CATEGORY(lcHost)    // "brightnook.host": the bridge and what it serves

}  // namespace bn
