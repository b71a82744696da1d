#pragma once
// Whether the digests can work at all: libcrypto is loaded on the first hash
// (LazyCrypto.cpp), and a system without it cannot hash any file.
#include "host/src/errors/HostErrors.h"

namespace bnhost::library {

// The error of a digest that could not be set up: `hashingUnavailable` when
// libcrypto is missing, else `unreadable`.
LibraryError digestSetupError();

}  // namespace bnhost::library
