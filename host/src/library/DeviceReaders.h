#pragma once
// How many threads may read one storage device at once: one for long
// sequential reads of a spinning disk (more would send its head back and
// forth), several for short reads anywhere and for solid-state devices.
#include <sys/types.h>

namespace bnhost::library {

inline constexpr unsigned kSolidStateReaders = 4;

// From /sys/dev/block: the device itself, or the disk a partition belongs
// to. A device the system does not describe (tmpfs, overlay, network) counts
// as not rotational.
bool rotational(dev_t device);
unsigned readersFor(dev_t device, bool longReads);

}  // namespace bnhost::library
