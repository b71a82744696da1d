// The default Gmail connection: nothing is configured and nobody signs in, so
// the mail screen shows that mail is not available.
#include "app/features/mail/application/MailServices.h"
#include "app/features/mail/data/GmailRequests.h"
#include "app/features/mail/data/GmailRestApi.h"
#include "app/features/mail/data/GoogleGmailAuthorization.h"

namespace bn {

// Both client ids are empty here, so enabled() is false.
const Provider<GmailConfiguration> gmailConfigurationProvider{"gmailConfiguration",
                                                              [](Ref&) { return GmailConfiguration{}; }};

// Without an account, token() fails with the "reconnect" failure before it reaches the plugin.
const Provider<std::optional<protocol::GoogleSignInAccount>> mailAccountProvider{
    "mailAccount", [](Ref&) { return std::optional<protocol::GoogleSignInAccount>(); }};

// A null plugin is a valid value: GoogleGmailAuthorization tests for it before each use.
const Provider<std::shared_ptr<protocol::GoogleSignInPlugin>> googleSignInPluginProvider{
    "googleSignInPlugin", [](Ref&) { return std::shared_ptr<protocol::GoogleSignInPlugin>(); }};

const Provider<std::shared_ptr<GmailAuthorization>> gmailAuthorizationProvider{
    "gmailAuthorization", [](Ref& ref) {
        // The cast to the interface type lets the users of this provider depend on
        // GmailAuthorization alone.
        return std::shared_ptr<GmailAuthorization>(std::make_shared<GoogleGmailAuthorization>(
            ref.watch(gmailConfigurationProvider), ref.watch(mailAccountProvider),
            ref.watch(googleSignInPluginProvider)));
    }};

const Provider<std::shared_ptr<GmailApi>> gmailApiProvider{
    "gmailApi", [](Ref& ref) {
        // Only the base is set, so the deadline stays at 30000 ms and the reply limit at 4 MiB.
        auto api = std::make_shared<GmailRestApi>(ref.watch(gmailAuthorizationProvider),
                                                  GmailTransportOptions{.base = gmailProductionBase()});
        // close() is not part of GmailApi, so the concrete pointer is captured here; disposing
        // aborts the requests still in flight.
        ref.onDispose([api] { api->close(); });
        return std::shared_ptr<GmailApi>(api);
    }};

}  // namespace bn
