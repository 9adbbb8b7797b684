#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Korvel need.
# Safe to run again: only missing packages are installed.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git clang lld
  # tests and benchmarks; the PostgreSQL server for the server-database tests
  googletest libgtest-dev libgmock-dev libbenchmark-dev postgresql
  # pdftotext: the printing tests read back what a printout put on paper
  poppler-utils
  # fuzzing (scripts/fuzz.sh) and sanitized builds: libFuzzer and the sanitizer run-times
  libclang-rt-14-dev
  # Qt 6 toolkit
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql qt6-multimedia-dev
  qt6-image-formats-plugins libgl-dev qt6-qpa-plugins
  # X11 window properties the toolkit leaves unset (ui/DialogFrame.cpp)
  libxcb1-dev
  # data and device libraries
  libsqlite3-dev libpq-dev libfreexl-dev libxlsxwriter-dev zlib1g-dev libjsoncpp-dev libcurl4-openssl-dev libssl-dev
  # fonts so that offscreen rendering shows text
  fonts-dejavu-core
  # the symbolic icons the build draws the tool-bar pictures from
  adwaita-icon-theme
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
