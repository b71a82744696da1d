#pragma once
// The one path by which the photo screens delete photos: checks the
// selection, asks in a dialog that states what will go ("Permanently delete
// <n> file(s)?", Cancel / "Delete files"), runs the scan controller's
// deletion and reports its outcome in a snackbar. The flow ends without
// deleting when `context` goes away while the dialog is open.
//
//   confirmRemoval(this, container, selection.items()).then([](const Result<void>&) { ... });
#include <QDialog>
#include <QStringList>
#include <optional>

#include "app/core/state/Future.h"
#include "app/core/state/ProviderContainer.h"

class QLabel;
class QPushButton;

namespace bn {

class RemovalDialog : public QDialog {
    Q_OBJECT
public:
    RemovalDialog(const QString& title, const QString& text, QWidget* parent);

    QLabel* titleLabel() const { return title_; }
    QLabel* textLabel() const { return text_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* deleteButton() const { return delete_; }

private:
    QLabel* title_;
    QLabel* text_;
    QPushButton* cancel_;
    QPushButton* delete_;
};

// Completes when the flow has ended; never fails. `uris` is the caller's
// selection (a copy); `detail` is placed first in the dialog's text.
Future<void> confirmRemoval(QWidget* context, ProviderContainer& container, QStringList uris,
                            std::optional<QString> detail = std::nullopt);

}  // namespace bn
