/*
 * Maps each filter to its screen label and to the Gmail search that selects its mail.
 */
#include "app/features/mail/domain/MailFilter.h"

namespace bn {

QString mailFilterLabel(MailFilter filter)
{
    switch (filter) {
    case MailFilter::Large:
        return QStringLiteral("Large mail");
    case MailFilter::Attachments:
        return QStringLiteral("Attachments");
    case MailFilter::Promotions:
        return QStringLiteral("Promotions");
    case MailFilter::Old:
        return QStringLiteral("Over a year old");
    }
    // Reached only by a value outside the enum; with no default case, compilers can warn when a
    // new filter is not handled.
    return {};
}

QString mailFilterQuery(MailFilter filter)
{
    switch (filter) {
    case MailFilter::Large:
        return QStringLiteral("larger:10M");
    case MailFilter::Attachments:
        // Both terms must match, so small attachments are left out.
        return QStringLiteral("has:attachment larger:5M");
    case MailFilter::Promotions:
        return QStringLiteral("category:promotions older_than:30d");
    case MailFilter::Old:
        return QStringLiteral("older_than:1y");
    }
    return {};
}

}  // namespace bn
