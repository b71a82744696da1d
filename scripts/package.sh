#!/usr/bin/env bash
# Builds the Debian package of BrightNook: build-package/brightnook_<version>_<arch>.deb,
# installable with `sudo apt install ./build-package/brightnook_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBN_TESTS=OFF
cmake --build build-package --target brightnook
cd build-package
cpack -G DEB
