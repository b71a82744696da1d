#pragma once
// The four mail filters, each a Gmail search for one kind of mail worth reviewing.
#include <QString>
#include <array>

namespace bn {

enum class MailFilter { Large, Attachments, Promotions, Old };

// In the order the screen shows them.
inline constexpr std::array<MailFilter, 4> kMailFilters{MailFilter::Large, MailFilter::Attachments,
                                                        MailFilter::Promotions, MailFilter::Old};

QString mailFilterLabel(MailFilter filter);  // "Large mail"
QString mailFilterQuery(MailFilter filter);  // "larger:10M"

}  // namespace bn
