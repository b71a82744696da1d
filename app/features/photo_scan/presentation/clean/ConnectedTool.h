#pragma once
// A connected tool's row in the category grid: "Contacts" (the number of
// contacts once access is allowed) or "Gmail" (the connected account); a
// click pushes the tool's screen.
#include "app/core/state/ProviderContainer.h"
#include "app/core/widgets/ListRow.h"

namespace bn {

class ConnectedTool : public ListRow {
    Q_OBJECT
public:
    // `contacts` true: the contacts tile, false: the Gmail tile.
    ConnectedTool(ProviderContainer& container, bool contacts, QWidget* parent = nullptr);

    bool isContacts() const { return contacts_; }
    // The whole subtitle; the row shows it cut to its width.
    const QString& subtitle() const { return subtitle_; }
    void open();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showSubtitle(const QString& text);
    void elideSubtitle();

    ProviderContainer& container_;
    bool contacts_;
    QString subtitle_;
};

}  // namespace bn
