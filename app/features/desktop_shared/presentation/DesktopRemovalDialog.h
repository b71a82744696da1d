#pragma once
// The one confirmation before any desktop removal. chooseDesktopRemoval shows
// the first dialog (Cancel / Delete permanently / Move to Trash) and, for a
// permanent deletion, a second explicit confirmation; it answers through
// `done` once, never blocking the event loop.
//
//   chooseDesktopRemoval(this, true, bytes, count, note, count == 1 ? "folder" : "folders", name,
//                        [this](std::optional<DesktopRemovalChoice> choice) { if (choice) ...; });
//
// `name` names the one item removed ("myapp/build"); empty for several, and
// the titles count them instead.
#include <QDialog>
#include <functional>
#include <optional>

#include "app/features/desktop_shared/application/DesktopRemovalChoice.h"

class QLabel;
class QPushButton;

namespace bn {

class DialogActions;

class DesktopRemovalDialog : public QDialog {
    Q_OBJECT
public:
    enum Answer { Cancelled = 0, Trash = 1, Permanent = 2 };

    // The first dialog.
    static DesktopRemovalDialog* choice(bool allowPermanent, qint64 bytes, int count, const QString& note,
                                        const QString& noun, QWidget* parent, const QString& name = {});
    // The second dialog for a permanent deletion.
    static DesktopRemovalDialog* confirmation(qint64 bytes, int count, const QString& noun, QWidget* parent,
                                              const QString& name = {});

    QLabel* titleLabel() const { return title_; }
    QLabel* textLabel() const { return text_; }
    // Object names: "removal-cancel", "removal-permanent", "removal-trash".
    QPushButton* button(const QString& objectName) const;

private:
    DesktopRemovalDialog(const QString& title, const QString& text, QWidget* parent);
    QPushButton* addAction(QPushButton* button, const QString& objectName, int answer);

    QLabel* title_;
    QLabel* text_;
    DialogActions* actions_;
};

void chooseDesktopRemoval(QWidget* context, bool allowPermanent, qint64 bytes, int count, const QString& note,
                          const QString& noun, const QString& name,
                          std::function<void(std::optional<DesktopRemovalChoice>)> done);

}  // namespace bn
