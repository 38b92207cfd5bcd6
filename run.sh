#!/usr/bin/env bash
# Installs what is missing, builds and starts the editor.
set -euo pipefail
cd "$(dirname "$0")"
QUOM_WITH_DISPLAY=1 bash tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)" --target quom-wertstrom-tool
example=examples/Beispiel-Wertstrom.quom
if [ $# -eq 0 ] && [ -f "$example" ]; then set -- "$example"; fi
exec build/quom-wertstrom-tool "$@"
