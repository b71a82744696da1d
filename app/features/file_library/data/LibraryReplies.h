#pragma once
// The replies of "libraryLoad" and "libraryScan" (a library of up to
// 100,000 entries) read from their encoded bytes straight into the records:
// each entry's values go into its DesktopFileEntry without a value tree in
// between, by the rules of the records (fromFields, fromParts). Run on a
// pool thread; the decoder stands at the reply's value, which must be well
// formed (HostChannels checks it first).
#include "app/core/utils/Result.h"
#include "app/features/file_library/domain/DesktopLibraryGateway.h"
#include "engine/StandardCodec.h"

namespace bn {

// A scan document; its path lookup is built here too, before any screen
// needs it.
Result<ScanPtr> readLibraryScanReply(engine::Decoder& reply);
// {"locations": [...], "scan": scan document, absent or null for none}.
Result<DesktopLibrarySetup> readLibrarySetupReply(engine::Decoder& reply);

}  // namespace bn
