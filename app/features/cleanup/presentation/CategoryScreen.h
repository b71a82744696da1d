#pragma once
// The review of one cleanup category of the current scan: its items (grouped
// for duplicates and similar photos) in a card list, filters and sort, ticks
// capped at kMaxDeletion, "Protect selected", and "Review deletion", which
// hands the ticks to the removal confirmation. When the result has not had
// the category's check, the screen starts it once per result lineage.
//
//   QWidget* page = makeCategoryScreen(container, CleanupCategory::Duplicates, parent);
#include <QWidget>
#include <optional>

#include "app/core/state/ProviderContainer.h"
#include "app/features/cleanup/presentation/CategoryListing.h"
#include "app/features/photo_scan/domain/ScanState.h"
#include "app/services/LocalData.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace bn {

class CardListView;
class CardRowModel;
class FilterControl;
class PageBar;
class ScanStatusPanel;

class CategoryScreen : public QWidget {
    Q_OBJECT
public:
    CategoryScreen(ProviderContainer& container, CleanupCategory category, QWidget* parent = nullptr);

    CleanupCategory category() const { return category_; }
    const QStringList& selection() const { return selected_.items(); }
    CardListView* list() const { return list_; }
    CardRowModel* rows() const { return model_; }
    // The item shown in a row, or none for a group heading.
    std::optional<MediaItem> itemAt(int row) const;
    QPushButton* selectButton() const { return select_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* reviewButton() const { return review_; }
    QToolButton* protectButton() const { return protect_; }
    QToolButton* infoButton() const { return info_; }
    QLabel* countLabel() const { return count_; }
    QLabel* selectedLabel() const { return selectedText_; }
    QWidget* emptyPanel() const { return empty_; }

    // A tick asked for on an item (a click or a key in the list).
    void toggle(const MediaItem& item, bool on);

Q_SIGNALS:
    // The item's photo preview was asked for (a click on a row's thumbnail).
    void previewRequested(const bn::MediaItem& item);

private:
    // The screen's parts.
    PageBar* makeTitleBar();
    QScrollArea* makeBody();
    void makeCountRow(QWidget* body);
    void connectActions();
    void renderFilters(const ScanResultPtr& result, bool busy, bool largestOffered);
    void renderBottomBar(const ScanResultPtr& result, bool busy, bool loaded);
    struct Row {
        int group = -1;  // a group heading when `item` is none
        std::optional<MediaItem> item;
    };
    void render();
    void buildRows(const ScanState& scan, const LocalData& local, const MediaItems& listed);
    void rebuildEmpty(const ScanState& scan, bool needsCheck, bool hasRows);
    void setSelection(const QStringList& uris);
    void selectAllOrExtras();
    void reviewDeletion();
    qint64 nowSecs() const;

    ProviderContainer& container_;
    CleanupCategory category_;
    IdSet selected_;
    ScanResultPtr shownResult_;
    CategoryFilters filters_;
    LineagePtr analyzedLineage_;
    std::vector<Row> rowItems_;
    bool rendering_ = false;

    QToolButton* protect_;
    QToolButton* info_;
    ScanStatusPanel* panel_;
    QPushButton* check_;
    QWidget* kindBar_;
    FilterControl* kind_;
    QLabel* minimum_;
    QWidget* ageBar_;
    FilterControl* age_;
    FilterControl* sort_;
    QWidget* countRow_;
    QLabel* count_;
    QPushButton* select_;
    QPushButton* clear_;
    QVBoxLayout* emptySlot_;
    QWidget* empty_ = nullptr;
    CardRowModel* model_;
    CardListView* list_;
    QWidget* bottomBar_;
    QLabel* selectedText_;
    QPushButton* review_;
};

QWidget* makeCategoryScreen(ProviderContainer& container, CleanupCategory category, QWidget* parent);

}  // namespace bn
