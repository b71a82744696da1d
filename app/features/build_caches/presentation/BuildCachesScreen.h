#pragma once
// The "Build caches" page: header, summary card, progress panel, status
// line, Undo, category chips, the list of generated folders (one card row
// each, in a model and view) and the selection bar. It only watches the app-wide build-cache controller and
// calls it; several pages may show the same state.
//
// The shell sets two properties: "scanRequest" (each raised value asks for
// one scan, after the next event loop turn) and "reloadOnResume" (reload the
// grants when the app comes back to the foreground while this page shows).
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "app/core/widgets/SlicedRowBuild.h"
#include "app/features/build_caches/application/BuildCacheController.h"
#include "app/features/file_library/application/DesktopLibraryState.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace bn {

class BuildCacheSummaryCard;
class CardListView;
class CardRowModel;
class BuildCacheScanPanel;
class EmptyPanel;
class PageContent;
class ProductHeader;
class ProductSelectionBar;
class SavedFoldersSheet;
class SectionTitle;

class BuildCachesScreen : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int scanRequest READ scanRequest WRITE setScanRequest)
    Q_PROPERTY(bool reloadOnResume READ reloadOnResume WRITE setReloadOnResume)
public:
    struct Options {
        bool manageLocations = false;  // open "Saved folders" once the first load has finished
        int scanRequest = 0;
        bool reloadOnResume = false;
        std::function<void()> onBack;  // shows a back button when set
    };

    BuildCachesScreen(ProviderContainer& container, Options options, QWidget* parent = nullptr);
    ~BuildCachesScreen() override;

    int scanRequest() const { return scanRequest_; }
    void setScanRequest(int request);
    bool reloadOnResume() const { return reloadOnResume_; }
    void setReloadOnResume(bool reload) { reloadOnResume_ = reload; }

    // Opens the "Saved folders" sheet.
    void manageLocations();
    // "Review selection": asks how to remove, then removes.
    void reviewSelection();

    // For tests.
    ProductHeader* header() const { return header_; }
    BuildCacheSummaryCard* summaryCard() const { return summary_; }
    BuildCacheScanPanel* scanPanel() const { return panel_; }
    QLabel* messageLabel() const { return message_; }
    QPushButton* undoButton() const { return undo_; }
    QPushButton* foldersButton() const { return folders_; }
    QWidget* chipRow() const { return chipRow_; }
    // The list's container: the folder view and the empty panel.
    QWidget* folderList() const { return list_; }
    CardListView* folderView() const { return view_; }
    CardRowModel* folderModel() const { return rows_; }
    ProductSelectionBar* selectionBar() const { return selectionBar_; }
    QPointer<SavedFoldersSheet> savedFoldersSheet() const { return sheet_; }

private:
    // The page's parts, top to bottom.
    ProductHeader* makeHeader();
    void makeStatus(QVBoxLayout* column);
    void makeFilters(QVBoxLayout* column);
    QWidget* makeList();
    void render(const std::shared_ptr<const BuildCacheState>& state);
    void renderPanel(const BuildCacheState& state);
    // The library's own long operation (not its load or a wait for access).
    bool libraryWorking() const;
    void renderList(const std::shared_ptr<const BuildCacheState>& state);
    void renderSelection(const BuildCacheState& state);
    void renderEmpty(const BuildCacheState& state);
    void revealOutcome(const BuildCacheState& state);
    void showInformation();
    void onApplicationActive();

    std::shared_ptr<BuildCacheController> controller_;
    std::shared_ptr<const DesktopLibraryState> library_;  // the desktop library's progress; null without one
    Subscription page_;
    std::shared_ptr<const BuildCacheState> shown_;
    int scanRequest_ = 0;
    bool reloadOnResume_ = false;
    bool pendingManage_ = false;
    bool closing_ = false;
    bool removalShown_ = false;  // a removal's progress was shown; its outcome is still to show

    PageContent* content_ = nullptr;
    ProductHeader* header_ = nullptr;
    QPushButton* folders_ = nullptr;
    QToolButton* info_ = nullptr;
    BuildCacheSummaryCard* summary_ = nullptr;
    BuildCacheScanPanel* panel_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* undo_ = nullptr;
    SectionTitle* sectionTitle_ = nullptr;
    QWidget* chipRow_ = nullptr;
    QWidget* list_ = nullptr;
    CardListView* view_ = nullptr;
    CardRowModel* rows_ = nullptr;
    EmptyPanel* empty_ = nullptr;
    std::vector<GeneratedFolder> rowFolders_;  // the folder of each row
    SlicedRowBuild* rowBuild_ = nullptr;       // thousands of rows are made over several turns
    ProductSelectionBar* selectionBar_ = nullptr;
    QPointer<SavedFoldersSheet> sheet_;
};

}  // namespace bn
