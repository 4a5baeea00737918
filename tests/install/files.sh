#!/usr/bin/env bash
# What `cmake --install` puts around the program, checked with the desktop's
# own validators: the desktop entry (desktop-file-validate), the AppStream
# metadata (appstreamcli validate --no-net), the icons at every size named by
# the one desktop id, the manual page, the fonts' licence texts, and a data
# tree holding only what the game reads. Usage: files.sh BUILD_DIR APP_ID
set -euo pipefail
build="$1"
id="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*"; exit 1; }

desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$desktop" ] || fail "no desktop entry $desktop"
[ -f "$metainfo" ] || fail "no AppStream metadata $metainfo"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
grep -qxF "Icon=$id" "$desktop" || fail "the desktop entry names another icon"
grep -qxF "Exec=knotrunner" "$desktop" || fail "the desktop entry does not start knotrunner"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metadata launches another entry"
grep -qF '<release version="271"' "$metainfo" || fail "metadata lacks release 271"
grep -qF '<content_rating type="oars-1.1"' "$metainfo" || fail "metadata lacks a content rating"

for size in 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$icon" ] || fail "no $size pixel icon"
  read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$icon")
  [ "$(( (w0 << 24) | (w1 << 16) | (w2 << 8) | w3 ))x$(( (h0 << 24) | (h1 << 16) | (h2 << 8) | h3 ))" = "${size}x${size}" ] \
    || fail "the $size pixel icon has another size"
done

[ -x "$prefix/bin/knotrunner" ] || fail "no bin/knotrunner"
[ -s "$prefix/share/man/man6/knotrunner.6" ] || fail "no manual page"
grep -q '^\.TH KNOTRUNNER 6' "$prefix/share/man/man6/knotrunner.6" || fail "the manual page has no title line"
for package in fonts-dejavu-core fonts-comfortaa fonts-open-sans fonts-vollkorn; do
  [ -s "$prefix/share/doc/knotrunner/fonts/$package.copyright" ] || fail "no licence text of $package"
done

# The data tree: the game's pictures, sounds and fonts, nothing it writes.
data="$prefix/share/knotrunner/Files"
for file in Common/icons.png Common/lumbrix.png Common/Brackwell.png Common/open.ogg Common/knotrunner.png \
            Common/SVBasicManual.ttf Common/November.ttf "Common/Blue Highway.ttf" Common/Brasslock.ttf \
            271/logo.png 271/grass.png 271/gfx.png 271/badges.png 271/002.wav 271/098.wav; do
  [ -s "$data/$file" ] || fail "the data tree lacks $file"
done
stray="$(cd "$data" && find . -name Setup.ini -o -name Debug.txt -o -name nuscores.dat -o -name crash.dat -o -name '*.tmp';
         find . -maxdepth 1 -name '*.png')"   # screenshots land directly in Files/
[ -z "$stray" ] || fail "the data tree holds files the game writes: $stray"
echo "Installed files: desktop entry and metadata valid, icons, manual page, licences and data tree in place."
