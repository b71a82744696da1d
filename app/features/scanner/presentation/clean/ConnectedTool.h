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
    void open();

private:
    ProviderContainer& container_;
    bool contacts_;
};

}  // namespace bn
