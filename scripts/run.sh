#!/usr/bin/env bash
# Installs what is needed, builds TARVEN and opens the bundled sample image.
# With a display the viewer opens on it; without one it runs under a virtual
# display, accepts the matrix dialog and writes a screenshot to out/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTARVEN_BUILD_TESTS=OFF
cmake --build build/release -j"$(nproc)" --target tarven tarven-cli tarven-samples

mkdir -p out
# Every sample image tarven-samples writes: the phantom and the images with
# known answers of the README's worked examples.
stamp=$(mktemp)
build/release/tarven-samples out
sample=out/phantom_512x512.dcm
echo "Sample images written to out/: $(cd out && find . -maxdepth 1 -type f -newer "$stamp" ! -name screenshot.png -printf '%f\n' | sort | tr '\n' ' ')"
rm -f "$stamp"

if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  exec build/release/tarven "$sample"
fi

shot=out/screenshot.png
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  build/release/tarven "$1" & pid=$!
  # Wait for the matrix dialog and accept the proposed matrix.
  for i in $(seq 1 50); do
    if xdotool search --name "^$" >/dev/null 2>&1 || xdotool search --onlyvisible --class tarven >/dev/null 2>&1; then break; fi
    sleep 0.2
  done
  sleep 2
  xdotool key Return || true
  sleep 2
  import -window root "$2"
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' _ "$sample" "$shot"
echo "No display: TARVEN ran on a virtual display; screenshot of the viewer with $sample: $shot"
