/*
 * Joins the product name and `BN_APP_VERSION`, which must be a string literal, at compile time.
 */
#include "app/features/settings/presentation/VersionLine.h"

namespace bn {

QString appVersionLine() { return QStringLiteral("BrightNook " BN_APP_VERSION); }

}  // namespace bn
