#pragma once
// Removing reviewed library entries one at a time and putting trashed ones
// back. Before either removal the request is checked again against the disk:
// the entry must still be removable and unchanged, and the rule that made the
// app offer it (not opened for some days, never opened, or a duplicate of a
// kept copy) must still hold for the file as it is now. Undo records live in
// memory for the run.
#include <map>
#include <string>
#include <utility>

#include "host/src/library/ContentHash.h"
#include "host/src/library/LibraryFileActions.h"
#include "host/src/library/LibraryScanner.h"
#include "protocol/LibraryRemoval.h"

namespace bnhost::library {

class LibraryRemovals {
public:
    LibraryRemovals(LibraryScanner& scanner, ContentHasher& hasher, LibraryFileActions actions = LibraryFileActions())
        : scanner_(scanner),
          hasher_(hasher),
          actions_(std::move(actions))
    {}

    // The item's path when every check passes; throws LibraryFailure
    // (cancelled, changed, outsideScope, revisionChanged and the hash errors).
    std::string validated(const protocol::LibraryRemoval& request);
    // Answers a new undo token (UUID text). Both removals hold the removal
    // turn of the data folder and locks on the item and its kept copy from
    // the checks to the act, so two running copies, whatever their data
    // folders, never remove both copies of a duplicate pair. A file made at
    // the old name after the item left is someone else's, and no failure.
    std::string trash(const protocol::LibraryRemoval& request);
    void deletePermanently(const protocol::LibraryRemoval& request);
    // The restored item's fresh entry. Throws LibraryFailure(undoConflict)
    // for an unknown token, a grant that is gone, an entry at the old place or
    // a linked parent folder (the record stays for a retry).
    protocol::LibraryEntry restore(const std::string& token);

    bool hasUndo(const std::string& token) const { return undo_.count(token) != 0; }

private:
    struct UndoRecord {
        std::string former;
        TrashRecord trashed;
        protocol::SentLibraryEntry entry;
    };

    // The item and its kept copy, locked before they are checked.
    ItemLocks lockItems(const protocol::LibraryRemoval& request);
    // The checked item's status, which must still carry the entry's identity.
    ItemStatus checkedStatus(const std::string& path, const protocol::SentLibraryEntry& entry) const;

    LibraryScanner& scanner_;
    ContentHasher& hasher_;
    LibraryFileActions actions_;
    std::map<std::string, UndoRecord> undo_;
};

}  // namespace bnhost::library
