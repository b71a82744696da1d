#pragma once
// The review page of one library category (duplicate files, large files,
// items not opened recently, applications), optionally limited to the
// Downloads folder. The user filters, ticks, chooses the kept copy of each
// duplicate group, reviews and removes; the page also asks for folder
// access, rescans, compares contents and undoes moves. It keeps only its
// filters and selection (LibraryReview); everything else comes from the
// app-wide library controller.
//
//   auto* page = new DesktopLibraryScreen(container, {DesktopLibraryCategory::Duplicates});
//
// Opening loads the library, scans when there is no scan and access, and on
// the duplicates review compares a scan not yet compared. The lists of a
// large scan are derived on a pool thread whenever the scan or a filter
// changes; the page shows the previous lists until the new ones replace
// them in one model change.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include "app/core/state/ProviderContainer.h"
#include "app/core/widgets/CardRowModel.h"
#include "app/features/file_library/application/DesktopLibraryController.h"
#include "app/features/file_library/presentation/LibraryReview.h"
#include "app/features/file_library/presentation/LibraryReviewDescription.h"
#include "app/features/file_library/presentation/LibraryRowDelegate.h"

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace bn {

class CardListView;
class BuildCacheScanPanel;
class EmptyPanel;
class FilterControl;
class PageContent;
class ProductHeader;
class ProductSelectionBar;

class DesktopLibraryScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        DesktopLibraryCategory category = DesktopLibraryCategory::Duplicates;
        bool downloadsOnly = false;
        std::function<void()> onBack;  // shows a back button when set
    };

    DesktopLibraryScreen(ProviderContainer& container, Options options, QWidget* parent = nullptr);
    ~DesktopLibraryScreen() override;

    // "Refresh": clears the selection, scans, and on the duplicates review compares again.
    void refresh();
    // "Choose folder" / "Add folder" ...: asks for access of `kind`, then refreshes.
    void access(const std::string& kind, bool additional = false);
    // "Review selection": asks how to remove, then removes.
    void review();
    void selectExtras();
    // The row buttons.
    void keep(const std::string& path);
    void reveal(const std::string& path);
    void showEntry(const std::string& path);

    LibraryReview& reviewState() { return review_; }

    // For tests.
    QLabel* appBarTitle() const { return appBar_; }
    ProductHeader* header() const { return header_; }
    // Duplicates review: "9 extra copies · 337.4 MiB can be freed"; null on the others.
    QLabel* freeableLabel() const { return freeable_; }
    QPushButton* button(const QString& objectName) const;
    QLabel* savedLabel() const { return saved_; }
    FilterControl* sizeFilter() const { return size_; }
    QWidget* chipRow() const { return chips_; }
    BuildCacheScanPanel* scanPanel() const { return panel_; }
    QLabel* messageLabel() const { return message_; }
    QLabel* noticeLabel() const { return notice_; }
    QWidget* failuresSection() const { return failures_; }
    QLabel* incompleteLabel() const { return incomplete_; }
    EmptyPanel* emptyPanel() const { return empty_; }
    CardListView* listView() const { return view_; }
    CardRowModel* rowModel() const { return rows_; }
    LibraryRowDelegate* rowDelegate() const { return delegate_; }
    ProductSelectionBar* selectionBar() const { return selectionBar_; }
    // The entry path of each row ("" for a heading).
    const std::vector<std::string>& rowPaths() const { return rowPaths_; }
    // Lists of scans with more entries than this are derived off the UI thread.
    static constexpr std::size_t kInlineEntries = 5000;

private:
    // The page's parts, top to bottom.
    QWidget* makeAppBar(const std::function<void()>& onBack);
    void makeHeader(QVBoxLayout* column);
    QWidget* makeActions();
    void makeFilters(QVBoxLayout* column);
    void makeOutcome(QVBoxLayout* column);
    QWidget* makeFailures();
    void makeList(QVBoxLayout* column);
    void addRowActions();
    void makeNotice();
    LibraryRowDelegate::RowLook rowLook(int row) const;
    bool busy() const;
    // The current scan's lists under the current filters are not in yet.
    bool pending() const;
    // Derives the lists of `scan` in place or starts deriving them.
    void prepareLists(const ScanPtr& scan);
    void takeLists(std::shared_ptr<LibraryReview::Lists> lists, std::vector<CardRow> cards,
                   std::vector<std::string> paths);
    bool rowCheckable(std::size_t row) const;
    void open();
    void compareIfDue();
    void render();
    void renderControls(const DesktopLibraryState& state);
    void renderHeader(const DesktopLibraryState& state, const LibraryReview::Lists* lists);
    void renderActions(const DesktopLibraryState& state, bool isBusy);
    void renderFilters(bool isBusy);
    void renderOutcome(const DesktopLibraryState& state);
    void renderEmpty(const DesktopLibraryState& state, const LibraryReview::Lists* lists);
    void renderList(const DesktopLibraryState& state);
    void renderSelection(const DesktopLibraryState& state);
    void showNotice(const QString& text);
    void showAbout();
    const DesktopFileEntry* entryAt(const std::string& path) const;

    std::shared_ptr<DesktopLibraryController> controller_;
    std::shared_ptr<DesktopOperationLock> lock_;
    LibraryReview review_;
    const LibraryReviewDescription kind_;  // what this review shows and says
    QString scope_;                        // this review's outcomes and Undo (library_scope)
    QDateTime now_;                        // read once per list build

    // The rows of the lists held, without their ticks, and their paths.
    const LibraryReview::Lists* cardsOf_ = nullptr;
    std::vector<CardRow> cards_;
    std::vector<std::string> rowPaths_;
    // The lists being derived off the UI thread.
    std::uint64_t generation_ = 0;
    std::optional<std::tuple<const DesktopLibraryScan*, std::int64_t, int>> building_;
    // What the list was last built from.
    const LibraryReview::Lists* shownLists_ = nullptr;
    std::uint64_t shownSelection_ = ~0ull;
    std::uint64_t shownRows_ = ~0ull;
    int shownBusy_ = -1;

    PageContent* content_ = nullptr;
    QLabel* appBar_ = nullptr;
    ProductHeader* header_ = nullptr;
    QLabel* freeable_ = nullptr;
    QWidget* buttons_ = nullptr;
    QPushButton* primary_ = nullptr;
    QPushButton* addFolder_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* extras_ = nullptr;
    QPushButton* compare_ = nullptr;
    QLabel* saved_ = nullptr;
    FilterControl* size_ = nullptr;
    QWidget* chips_ = nullptr;
    std::vector<std::pair<int, QPushButton*>> chipButtons_;
    int shownChip_ = -2;  // the days of the chip last brought into view
    BuildCacheScanPanel* panel_ = nullptr;
    QWidget* outcome_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* failures_ = nullptr;
    QToolButton* failuresToggle_ = nullptr;
    QLabel* failuresList_ = nullptr;
    QLabel* incomplete_ = nullptr;
    EmptyPanel* empty_ = nullptr;
    CardListView* view_ = nullptr;
    CardRowModel* rows_ = nullptr;
    LibraryRowDelegate* delegate_ = nullptr;
    QLabel* notice_ = nullptr;
    QTimer* noticeTimer_ = nullptr;
    ProductSelectionBar* selectionBar_ = nullptr;
};

}  // namespace bn
