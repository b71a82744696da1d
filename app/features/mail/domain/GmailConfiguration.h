#pragma once
// The built-in configuration of the Gmail connection: the OAuth client ids
// of the app. Both are empty in this build, so Gmail cleanup is not offered.
#include <QString>

namespace bn {

struct GmailConfiguration {
    QString clientId;
    QString serverClientId;

    // Gmail cleanup is offered only with both client ids.
    bool enabled() const { return !clientId.isEmpty() && !serverClientId.isEmpty(); }
    bool operator==(const GmailConfiguration&) const = default;
};

}  // namespace bn
