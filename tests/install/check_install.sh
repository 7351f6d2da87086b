#!/usr/bin/env bash
# Installs the built tree into a scratch prefix and checks that a desktop gets
# what it needs: the programs, a valid desktop entry for DICOM files, the icon
# in every size, a man page that documents the commands, README and licence.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install check: $*" >&2; exit 1; }
for f in bin/tarven bin/tarven-cli bin/tarven-samples; do
  [ -x "$prefix/$f" ] || fail "$f missing or not executable"
done
desktop=$prefix/share/applications/tarven.desktop
grep -qx 'Exec=tarven %f' "$desktop" || fail "desktop entry does not open a file"
grep -qx 'MimeType=application/dicom;' "$desktop" || fail "desktop entry not offered for DICOM"
grep -q '^Categories=.*MedicalSoftware' "$desktop" || fail "desktop entry category"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop entry invalid"
fi
[ -f "$prefix/share/icons/hicolor/scalable/apps/tarven.svg" ] || fail "scalable icon missing"
for s in 16 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${s}x$s/apps/tarven.png
  [ -f "$icon" ] || fail "icon $s missing"
  # PNG width and height are big-endian words at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${s}x$s" ] || fail "icon $s is $dims"
done
man=$prefix/share/man/man1/tarven-cli.1.gz
zcat "$man" | grep -q '^\.TH TARVEN-CLI 1' || fail "man page heading"
for cmd in tags summary render stats mtf ws anonymise; do
  zcat "$man" | grep -q "^  $cmd " || fail "man page lacks the command $cmd"
done
[ -f "$prefix/share/doc/tarven/README.md" ] || fail "README missing"
[ -f "$prefix/share/doc/tarven/copyright" ] || fail "licence missing"
"$prefix/bin/tarven-cli" --help >/dev/null || fail "installed tarven-cli does not run"
# A chart needs the Qt module that the installed program must find by itself.
"$prefix/bin/tarven-samples" "$prefix" >/dev/null
QT_QPA_PLATFORM=offscreen "$prefix/bin/tarven-cli" mtf "$prefix/slit_512x512.dcm" --roi 216 240 80 32 \
  --plot "$prefix/chart.png" >/dev/null || fail "installed tarven-cli cannot draw a chart"
[ -s "$prefix/chart.png" ] || fail "no chart written"
# Compressed pixel data needs the decoders' module, found the same way.
rle=/usr/lib/python3/dist-packages/pydicom/data/test_files/MR_small_RLE.dcm
if [ -f "$rle" ]; then
  "$prefix/bin/tarven-cli" summary "$rle" | grep -q '^Decoded : RLE Lossless' ||
    fail "installed tarven-cli cannot decode an RLE file"
fi
echo "install check: passed"
