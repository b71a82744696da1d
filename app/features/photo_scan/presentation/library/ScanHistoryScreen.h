/*
 * Declares a screen that keeps pointers to its bar, clear button, empty panel and list, and hands
 * some of them out through plain accessors; the work happens in the constructor and the watch it
 * sets up.
 */
#pragma once
// "Recent scans": the recorded scan summaries, newest first, and "Clear".
#include <QWidget>
#include <vector>

#include "app/core/state/ProviderContainer.h"

class QPushButton;

namespace bn {

class EmptyPanel;
class ListRow;
class PageBar;
class PageContent;

class ScanHistoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit ScanHistoryScreen(ProviderContainer& container, QWidget* parent = nullptr);

    PageBar* bar() const { return bar_; }
    QPushButton* clearButton() const { return clear_; }
    EmptyPanel* emptyPanel() const { return empty_; }
    const std::vector<ListRow*>& rows() const { return rows_; }

private:
    PageBar* bar_;
    QPushButton* clear_;
    PageContent* page_;
    EmptyPanel* empty_;
    QWidget* list_;
    // Emptied and refilled on each data notification, so a row pointer taken from rows() must not
    // be kept across one.
    std::vector<ListRow*> rows_;
};

}  // namespace bn
