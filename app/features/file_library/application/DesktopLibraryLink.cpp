/*
 * Adapts the app-wide library controller to the narrow interface the Build caches page uses. Each
 * call first locks a weak reference to the controller; when that fails, calls with a result answer
 * at once with a finished future or an empty subscription, and the others do nothing. Controller
 * results are cut down to what the page acts on: that a scan ended, or whether access was granted.
 */
#include "app/features/file_library/application/DesktopLibraryLink.h"

#include "app/features/file_library/application/DesktopLibraryController.h"

namespace bn {

namespace {

// The Build caches page's view of the app-wide library controller.
class ControllerLibraryLink : public DesktopLibraryLink {
public:
    explicit ControllerLibraryLink(std::weak_ptr<DesktopLibraryController> library) : library_(std::move(library)) {}

    void loadStored() override
    {
        if (auto library = library_.lock())
            library->loadWhenIdle();
    }
    Future<void> scanAfterFolders() override
    {
        auto library = library_.lock();
        if (!library)
            return Future<void>::ready(ok());
        Promise<void> ended;
        // Completes ok whatever the scan returned, so a failed or stopped scan still lets the
        // caller go on.
        library->scanUnderLease().then([ended](const Result<bool>&) { ended.complete(ok()); });
        return ended.future();
    }
    void cancelScan() override
    {
        if (auto library = library_.lock())
            library->cancel();
    }
    Future<bool> grant(const std::string& kind, bool additional) override
    {
        auto library = library_.lock();
        if (!library)
            return Future<bool>::ready(false);
        Promise<bool> answer;
        library->grant(kind, additional).then([answer](const Result<bool>& granted) {
            // A failed request and a declined one both become false; value() is read only once
            // ok() holds.
            answer.complete(granted.ok() && granted.value());
        });
        return answer.future();
    }

    Subscription watchGrants(std::function<void(const std::vector<FolderGrant>&)> changed) override
    {
        auto library = library_.lock();
        if (!library)
            return Subscription();
        // Only the grants of a finished operation: a running one still shows the old.
        return library->listen([changed = std::move(changed)](const std::shared_ptr<const DesktopLibraryState>& state) {
            // Grants are not compared with the last ones, so `changed` may get the same list
            // again.
            if (!state->busy)
                changed(state->locations);
        });
    }

private:
    std::weak_ptr<DesktopLibraryController> library_;
};

}  // namespace

const Provider<std::shared_ptr<DesktopLibraryLink>> desktopLibraryLinkProvider{
    "desktopLibraryLink", [](Ref& ref) {
        return std::shared_ptr<DesktopLibraryLink>(
            std::make_shared<ControllerLibraryLink>(ref.notifier(desktopLibraryControllerProvider)));
    }};

}  // namespace bn
