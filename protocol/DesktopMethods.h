#pragma once
// The methods of the desktop channel and the keys of their arguments.
// Records with more keys have their own types: FolderItem (trash,
// deletePermanently), Location (grantAccess, load), LoadReply (load),
// LibraryRemoval (libraryTrash, libraryDeletePermanently), LibraryCompareRequest
// and ComparedFile (libraryCompare), LibraryWalkSave (librarySaveWalk), LibraryEntry and
// LibraryScanDocument (the library methods), FolderScanDocument keys
// (saveScan, load).
namespace protocol {

namespace desktop_method {
// Folder grants and the build-cache folders.
inline constexpr const char* load = "load";                  // -> LoadReply
inline constexpr const char* grantAccess = "grantAccess";    // {kind, reuse} -> Location or null
inline constexpr const char* forgetAccess = "forgetAccess";  // {id} -> null
// Why no grant is listed when the settings file is unreadable: one sentence
// that names the file, says it was kept unchanged and what to do; null when
// the file is fine.
inline constexpr const char* settingsNotice = "settingsNotice";        // -> text or null
inline constexpr const char* saveScan = "saveScan";                    // folder scan document -> null
inline constexpr const char* trash = "trash";                          // FolderItem -> undo token (text)
inline constexpr const char* deletePermanently = "deletePermanently";  // FolderItem -> null
inline constexpr const char* restore = "restore";                      // {token} -> null

// The file library.
inline constexpr const char* libraryProgressAvailable = "libraryProgressAvailable";  // -> true
inline constexpr const char* libraryCancel = "libraryCancel";
inline constexpr const char* libraryBegin = "libraryBegin";
inline constexpr const char* libraryLoad = "libraryLoad";          // {current}
inline constexpr const char* libraryScan = "libraryScan";          // {session}
inline constexpr const char* libraryHash = "libraryHash";          // {entry}
inline constexpr const char* libraryCompare = "libraryCompare";    // LibraryCompareRequest -> [ComparedFile]
inline constexpr const char* librarySave = "librarySave";          // the document itself
inline constexpr const char* librarySaveWalk = "librarySaveWalk";  // LibraryWalkSave -> bool
inline constexpr const char* libraryTrash = "libraryTrash";        // LibraryRemoval
inline constexpr const char* libraryDeletePermanently = "libraryDeletePermanently";  // LibraryRemoval
inline constexpr const char* libraryRestore = "libraryRestore";                      // {token}
inline constexpr const char* libraryReveal = "libraryReveal";                        // {entry} -> bool
}  // namespace desktop_method

namespace desktop_key {
inline constexpr const char* kind = "kind";        // grantAccess: a location kind (default "projects")
inline constexpr const char* reuse = "reuse";      // grantAccess: answer an existing grant when true
inline constexpr const char* id = "id";            // forgetAccess
inline constexpr const char* token = "token";      // restore, libraryRestore
inline constexpr const char* current = "current";  // libraryLoad
inline constexpr const char* session = "session";  // libraryScan
inline constexpr const char* entry = "entry";      // libraryHash, libraryReveal
}  // namespace desktop_key

// The folder scan document that "saveScan" sends and "load" answers as
// "scan": {version, scannedAt, folders: [saved folder, ...]}.
namespace scan_key {
inline constexpr const char* version = "version";
inline constexpr const char* scannedAt = "scannedAt";  // milliseconds since the epoch
inline constexpr const char* folders = "folders";
}  // namespace scan_key
inline constexpr int kScanDocumentVersion = 1;

// A saved folder: the FolderItem keys, then these, in the order
// root, path, project, kind, bytes, files, stamp, complete.
namespace saved_folder_key {
inline constexpr const char* bytes = "bytes";
inline constexpr const char* files = "files";
inline constexpr const char* stamp = "stamp";
inline constexpr const char* complete = "complete";
}  // namespace saved_folder_key

// The events of the scan progress channel: {session, checked, paths}.
namespace progress_key {
inline constexpr const char* session = "session";
inline constexpr const char* checked = "checked";
inline constexpr const char* paths = "paths";
}  // namespace progress_key

}  // namespace protocol
