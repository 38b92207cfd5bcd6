#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the editor need,
# but only those that are missing, so repeated runs cost nothing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev
      qt6-translations-l10n libgl-dev nlohmann-json3-dev libxlsxwriter-dev
      libgtest-dev libbenchmark-dev libsimdjson-dev fonts-dejavu-core fonts-roboto-unhinted zlib1g-dev poppler-utils
      dpkg-dev file desktop-file-utils lintian appstream)
# The test of the documented git merge driver runs git.
pkgs+=(git)
# The check of the layers' include graph is a Python script.
pkgs+=(python3)
[ "${QUOM_WITH_DISPLAY:-0}" = 1 ] && pkgs+=(qt6-qpa-plugins)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=; [ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
