/*
 * Asks for confirmation before a folder's access is removed and changes nothing itself. The answer
 * is the dialog's result: the buttons lead to accept() and reject(), and the caller acts on the
 * accepted signal.
 */
#include "app/features/build_caches/presentation/ForgetAccessDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/DialogActions.h"
#include "app/core/widgets/DialogBounds.h"
#include "app/core/widgets/DialogText.h"

namespace bn {

ForgetAccessDialog::ForgetAccessDialog(const QString& name, const QString& path, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("forget-access-dialog"));
    const QString title = QStringLiteral("Remove access to %1?").arg(name);
    // The same question serves as window title and as heading, so it is built once.
    setWindowTitle(title);
    setModal(true);
    const auto& colors = AppTheme::colors();
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("forget-title"));
    title_->setWordWrap(true);
    applyTextStyle(title_, TextStyle::HeadlineSmall, colors.onSurface);
    auto* body = new DialogText(
        QStringLiteral(
            "%1 will no longer be scanned. Nothing in the folder is changed, and you can add it again later.")
            .arg(path),
        this);
    // The label belongs to the DialogText; text_ only points to it, so that it can be named here
    // and read through textLabel().
    text_ = body->label();
    text_->setObjectName(QStringLiteral("forget-text"));
    auto* actions = new DialogActions(this);
    auto* cancel = makeTextButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("forget-cancel"));
    cancel->setDefault(true);  // Enter removes nothing
    auto* confirm = makeFilledButton(QStringLiteral("Remove access"));
    confirm->setObjectName(QStringLiteral("forget-confirm"));
    actions->addButton(cancel);
    actions->addButton(confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(title_);
    // Only the text stretches, so extra height goes to it and the buttons stay at the bottom.
    column->addWidget(body, 1);
    column->addWidget(actions);
    setMinimumWidth(360);
    setMaximumWidth(560);
    keepDialogInWindow(this);
}

// Gives null when no button has that object name.
QPushButton* ForgetAccessDialog::button(const QString& objectName) const { return findChild<QPushButton*>(objectName); }

}  // namespace bn
