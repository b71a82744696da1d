#pragma once
// A connected tool's row in the category grid: "Contacts" (the number of
// contacts once access is allowed) or "Gmail" (the connected account); a
// click follows the route to the tool's screen.
#include <functional>

#include "app/core/state/ProviderContainer.h"
#include "app/core/widgets/ListRow.h"

namespace bn {

class ConnectedTool : public ListRow {
    Q_OBJECT
public:
    // `contacts` true: the contacts tile, false: the Gmail tile. `open` shows
    // the tool's screen over the page the tile lives in (ReviewRoutes).
    ConnectedTool(ProviderContainer& container, bool contacts, std::function<void(QWidget* context)> open,
                  QWidget* parent = nullptr);

    // The whole subtitle; the row shows it cut to its width.
    const QString& subtitle() const { return subtitle_; }
    void open();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showSubtitle(const QString& text);
    void elideSubtitle();

    std::function<void(QWidget* context)> open_;
    QString subtitle_;
};

}  // namespace bn
