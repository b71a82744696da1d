/*
 * Builds a small dialog that says what the contacts are used for and offers two buttons. It only
 * reports the answer: ContactsScreen waits for finished and starts the scan itself when the result
 * is Accepted.
 */
#include "app/features/contacts/presentation/ContactsConsentDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Buttons.h"

namespace bn {

ContactsConsentDialog::ContactsConsentDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("contacts-consent"));
    setWindowTitle(QStringLiteral("Allow contacts?"));
    const auto& colors = AppTheme::colors();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    // The labels and buttons get no parent here; adding them to the dialog's layout makes the
    // dialog own them.
    auto* title = new QLabel(QStringLiteral("Allow contacts?"));
    applyTextStyle(title, TextStyle::HeadlineSmall, colors.onSurface);
    auto* text = new QLabel(QStringLiteral("Find duplicates and missing details. Review changes in Contacts."));
    text->setWordWrap(true);
    applyTextStyle(text, TextStyle::BodyMedium, colors.onSurfaceVariant);
    notNow_ = makeTextButton(QStringLiteral("Not now"));
    continue_ = makeTextButton(QStringLiteral("Continue"));
    // Escape calls reject() as well, so leaving the dialog that way counts as "Not now".
    connect(notNow_, &QPushButton::clicked, this, &QDialog::reject);
    connect(continue_, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(notNow_);
    buttons->addWidget(continue_);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addLayout(buttons);
}

}  // namespace bn
