#!/usr/bin/env bash
# Installs the Debian 12 packages TARVEN needs to build, test and show itself.
# Runs apt-get when root; otherwise prints the one command to run first.
# Every name below is a real (not virtual) package, so dpkg-query can see it
# installed and a second run is silent and runs no apt at all.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  # Qt 6: widgets, charts (whose CMake package needs Qt's OpenGL one), SQLite
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite libgl-dev
  # DICOM codecs and character sets (DCMTK), JPEG 2000 (OpenJPEG), deflate
  # (zlib), FFTs of the new analyses (FFTW), JSON output (nlohmann/json)
  libdcmtk-dev libopenjp2-7-dev zlib1g-dev libfftw3-dev nlohmann-json3-dev
  # tests, sanitizers, fuzzing, benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  # independent readers and writers of DICOM for cross-checks and fixtures
  python3-pydicom python3-numpy dcmtk libopenjp2-tools
  # a real X display with a window manager for the desktop tests and the
  # screenshot of the main job
  xvfb xauth xdotool x11-utils openbox imagemagick
  fonts-noto-cjk
  # packaging (cpack -G DEB computes the runtime dependencies with it)
  dpkg-dev file desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "TARVEN needs these Debian packages: ${missing[*]}" >&2
  echo "Install them with:  sudo apt-get update && sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
