#pragma once
// The methods of the media channel and the keys of their arguments and replies.
// The desktop host serves only "localStatePath" and "storage"; a phone host
// serves the rest (the app reaches them through its media gateway).
namespace protocol {

namespace media_method {
inline constexpr const char* storage = "storage";                // -> {capacity, available, label}
inline constexpr const char* localStatePath = "localStatePath";  // -> absolute path (text)

// The current access without a prompt; replies like requestAccess.
inline constexpr const char* access = "access";
inline constexpr const char* requestAccess = "requestAccess";  // -> access map
inline constexpr const char* scope = "scope";                  // -> [uri] | null
inline constexpr const char* settings = "settings";            // -> anything
inline constexpr const char* pickDocuments = "pickDocuments";  // -> {cancelled, count, ignored}
inline constexpr const char* beginScan = "beginScan";          // {token}
inline constexpr const char* page = "page";                    // {token, kind, after} -> page map
inline constexpr const char* documents = "documents";          // -> [item]
inline constexpr const char* measure = "measure";              // {token, uri, digest, digestBytes?} -> {size, digest}
// Several items in one call, each as "measure" would answer it (null for an
// item that could not be measured), in the order of the uris. A host without
// it answers not-implemented and is asked item by item.
inline constexpr const char* measureMany = "measureMany";  // {token, uris, digest, digestBytes?} -> {items}
inline constexpr const char* endScan = "endScan";          // {token}
inline constexpr const char* cancelScan = "cancelScan";    // {token}
inline constexpr const char* thumbnail = "thumbnail";      // {uri} -> bytes | null
inline constexpr const char* preview = "preview";          // {uri} -> bytes | null
inline constexpr const char* facePreview = "facePreview";  // {uri} -> bytes | null
inline constexpr const char* deleteItems = "delete";       // {uris} -> deletion outcome
}  // namespace media_method

namespace storage_key {
inline constexpr const char* capacity = "capacity";
inline constexpr const char* available = "available";
inline constexpr const char* allocatable = "allocatable";  // optional
inline constexpr const char* free = "free";                // optional: free blocks, the system's reserve too
inline constexpr const char* label = "label";              // optional
}  // namespace storage_key

// Argument keys of the media methods.
namespace media_arg {
inline constexpr const char* token = "token";
inline constexpr const char* kind = "kind";  // "image" or "video"
inline constexpr const char* after = "after";
inline constexpr const char* uri = "uri";
inline constexpr const char* digest = "digest";
// With "digest": the digest covers only the first that many bytes (a cheap
// test before the full digest). A host that does not know the key digests
// the whole file, which answers the same question at a higher cost.
inline constexpr const char* digestBytes = "digestBytes";
inline constexpr const char* uris = "uris";
}  // namespace media_arg

namespace media_kind {
inline constexpr const char* image = "image";
inline constexpr const char* video = "video";
}  // namespace media_kind

// Keys of the access map (access, requestAccess).
namespace access_key {
inline constexpr const char* supported = "supported";
inline constexpr const char* images = "images";
inline constexpr const char* videos = "videos";
inline constexpr const char* selected = "selected";
inline constexpr const char* selectionVersion = "selectionVersion";
}  // namespace access_key

// Keys of one media item (page items and documents).
namespace item_key {
inline constexpr const char* uri = "uri";
inline constexpr const char* name = "name";
inline constexpr const char* size = "size";
inline constexpr const char* mime = "mime";
inline constexpr const char* date = "date";
inline constexpr const char* path = "path";
inline constexpr const char* source = "source";  // "document" for a picked document, else "media"
inline constexpr const char* canDelete = "canDelete";
inline constexpr const char* screenshot = "screenshot";
inline constexpr const char* screenRecording = "screenRecording";
inline constexpr const char* exactComparable = "exactComparable";
inline constexpr const char* width = "width";
inline constexpr const char* height = "height";
inline constexpr const char* sizeKnown = "sizeKnown";
inline constexpr const char* revision = "revision";
inline constexpr const char* documentSource = "document";
inline constexpr const char* mediaSource = "media";
}  // namespace item_key

// Keys of a page reply.
namespace page_key {
inline constexpr const char* items = "items";
inline constexpr const char* after = "after";
inline constexpr const char* done = "done";
inline constexpr const char* skipped = "skipped";
}  // namespace page_key

// Keys of a measure reply.
namespace measure_key {
inline constexpr const char* size = "size";
inline constexpr const char* digest = "digest";
inline constexpr const char* items = "items";  // measureMany: the answers, one per uri
}  // namespace measure_key

// Keys of a delete reply.
namespace deletion_key {
inline constexpr const char* cancelled = "cancelled";
inline constexpr const char* removed = "removed";
inline constexpr const char* failed = "failed";
inline constexpr const char* unverified = "unverified";
}  // namespace deletion_key

// Keys of a pickDocuments reply.
namespace pick_key {
inline constexpr const char* cancelled = "cancelled";
inline constexpr const char* count = "count";
inline constexpr const char* ignored = "ignored";
}  // namespace pick_key

}  // namespace protocol
