#include "host/src/library/DeviceReaders.h"

#include <sys/sysmacros.h>

#include <fstream>
#include <optional>
#include <string>

namespace bnhost::library {

namespace {

std::optional<bool> flagIn(const std::string& file)
{
    std::ifstream in(file);
    char c = 0;
    if (!(in >> c))
        return std::nullopt;
    return c == '1';
}

}  // namespace

bool rotational(dev_t device)
{
    const std::string block = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    if (const auto own = flagIn(block + "/queue/rotational"))
        return *own;
    // A partition has no queue of its own; its disk is the folder above.
    return flagIn(block + "/../queue/rotational").value_or(false);
}

unsigned readersFor(dev_t device, bool longReads) { return longReads && rotational(device) ? 1 : kSolidStateReaders; }

}  // namespace bnhost::library
