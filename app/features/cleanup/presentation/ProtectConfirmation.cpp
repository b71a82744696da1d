/*
 * Builds the question asked before items are protected and opens it without blocking. The dialog
 * protects nothing itself: its buttons end in accepted or rejected, and the caller connects to
 * those signals on the pointer that askToProtect() returns.
 */
#include "app/features/cleanup/presentation/ProtectConfirmation.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/DialogActions.h"
#include "app/core/widgets/DialogBounds.h"

namespace bn {

QString protectTitle(qsizetype count)
{
    // Only a count of exactly 1 takes the singular, so 0 would read "Protect 0 items?".
    return count == 1 ? QStringLiteral("Protect 1 item?") : QStringLiteral("Protect %1 items?").arg(count);
}

ProtectDialog::ProtectDialog(qsizetype count, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("protect-dialog"));
    setWindowTitle(protectTitle(count));
    const auto& colors = AppTheme::colors();
    title_ = new QLabel(protectTitle(count), this);
    title_->setWordWrap(true);
    applyTextStyle(title_, TextStyle::HeadlineSmall, colors.onSurface);
    auto* text = new QLabel(QStringLiteral("Protected items cannot be selected for removal in BrightNook. You can "
                                           "remove protection from the Protected list."),
                            this);
    text->setWordWrap(true);
    applyTextStyle(text, TextStyle::BodyMedium, colors.onSurfaceVariant);
    cancel_ = makeTextButton(QStringLiteral("Cancel"), this);
    protect_ = makeFilledButton(QStringLiteral("Protect"), this);
    // Enter confirms here, because protection can be taken back later from the Protected list.
    protect_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(protect_, &QPushButton::clicked, this, &QDialog::accept);
    auto* actions = new DialogActions(this);
    actions->addButton(cancel_);
    actions->addButton(protect_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    column->addWidget(title_);
    column->addWidget(text);
    column->addWidget(actions);
    // The width stays between 280 and 480, and the wrapping labels grow in height instead.
    setMinimumWidth(280);
    setMaximumWidth(480);
    keepDialogInWindow(this);
}

ProtectDialog* askToProtect(QWidget* context, qsizetype count)
{
    auto* dialog = new ProtectDialog(count, context);
    // The dialog deletes itself once closed, so a caller must not keep the returned pointer beyond
    // that without a guard.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // open() returns at once, which leaves the caller time to connect to accepted before the user
    // can answer. With exec() the answer would already have been given.
    dialog->open();
    return dialog;
}

}  // namespace bn
