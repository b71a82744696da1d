#pragma once
// The Gmail connection as providers that tests replace. The data layer
// defines the defaults (MailProviders.cpp): the built-in configuration (empty,
// so mail is not offered), no connected account, no sign-in plugin, a
// GoogleGmailAuthorization over those three and a GmailRestApi over it.
//
//   ProviderContainer container({mailAccountProvider.overrideWithValue(account),
//                                gmailApiProvider.overrideWithValue(fakeApi)});
#include <memory>
#include <optional>

#include "app/core/state/ProviderContainer.h"
#include "app/features/mail/domain/GmailApi.h"
#include "app/features/mail/domain/GmailAuthorization.h"
#include "app/features/mail/domain/GmailConfiguration.h"
#include "protocol/GoogleSignInPlugin.h"

namespace bn {

extern const Provider<GmailConfiguration> gmailConfigurationProvider;
// The connected account. Nothing in the app signs in, so it is none unless a
// test (or a future connecting step) provides one.
extern const Provider<std::optional<protocol::GoogleSignInAccount>> mailAccountProvider;
// The host's sign-in plugin; null when the host registered none (Linux).
extern const Provider<std::shared_ptr<protocol::GoogleSignInPlugin>> googleSignInPluginProvider;
extern const Provider<std::shared_ptr<GmailAuthorization>> gmailAuthorizationProvider;
extern const Provider<std::shared_ptr<GmailApi>> gmailApiProvider;

}  // namespace bn
