/*
 * Defines the categories that the header declares, under their rule names.
 */
#include "base/Logging.h"

namespace bn {

Q_LOGGING_CATEGORY(lcEngine, "brightnook.engine")
Q_LOGGING_CATEGORY(lcApp, "brightnook.app")
Q_LOGGING_CATEGORY(lcHost, "brightnook.host")

}  // namespace bn
