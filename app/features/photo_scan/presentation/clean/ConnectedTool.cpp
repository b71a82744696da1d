/*
 * Builds a list row for either the contacts or the mail tool and keeps its subtitle in step with
 * the matching controller. The constructor watches one of the two states, and each change goes
 * through showSubtitle(). The full text stays in subtitle_, so that each resize can cut it afresh
 * for the new width. A click runs the route handed in at construction, if one is set.
 */
#include "app/features/photo_scan/presentation/clean/ConnectedTool.h"

#include <QLabel>

#include "app/core/widgets/AppIcon.h"
#include "app/features/contacts/application/ContactsController.h"
#include "app/features/mail/application/MailController.h"

namespace bn {

ConnectedTool::ConnectedTool(ProviderContainer& container, bool contacts, std::function<void(QWidget* context)> open,
                             QWidget* parent)
    : ListRow(contacts ? QStringLiteral("contacts_outlined") : QStringLiteral("mail_outline"),
              contacts ? QStringLiteral("Contacts") : QStringLiteral("Gmail"), QString(),
              new AppIcon(QStringLiteral("chevron_right_rounded")), parent),
      open_(std::move(open))
{
    setObjectName(contacts ? QStringLiteral("contacts-tool") : QStringLiteral("mail-tool"));
    // One line, cut with an ellipsis (an account name can be long).
    subtitleLabel()->setWordWrap(false);
    // Ignored keeps the text from setting the label's width, so a long account name can't widen
    // the row.
    subtitleLabel()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(this, &ListRow::clicked, this, &ConnectedTool::open);
    if (contacts) {
        container.watch(contactsControllerProvider, this, [this](const auto& state) {
            showSubtitle(state->allowed() ? QString::number(state->contacts.size()) + QStringLiteral(" contacts")
                                          : QStringLiteral("Duplicates & missing details"));
        });
    } else {
        container.watch(mailControllerProvider, this, [this](const auto& state) {
            showSubtitle(state->account ? *state->account : QStringLiteral("Large mail & attachments"));
        });
    }
}

void ConnectedTool::showSubtitle(const QString& text)
{
    subtitle_ = text;
    setSubtitle(text);
    elideSubtitle();
}

void ConnectedTool::elideSubtitle()
{
    // The cut starts from subtitle_, as the label may hold a shortened text already. Without a
    // width the text stays whole until a later resize.
    const int width = subtitleLabel()->width();
    if (width > 0)
        subtitleLabel()->setText(subtitleLabel()->fontMetrics().elidedText(subtitle_, Qt::ElideRight, width));
}

void ConnectedTool::resizeEvent(QResizeEvent* event)
{
    ListRow::resizeEvent(event);
    elideSubtitle();
}

void ConnectedTool::open()
{
    if (open_)
        open_(this);
}

}  // namespace bn
