#!/usr/bin/env bash
# What `cmake --install` puts around the program, checked with the desktop's
# own validators: the desktop entry (desktop-file-validate), the AppStream
# metadata (appstreamcli validate --no-net), the icons at every size named by
# the one desktop id, the compressed manual page with every option and exit
# status, the fonts' licence texts, a data tree holding only what the game
# reads, and a manifest from which an uninstall removes every file and link.
# Usage: files.sh BUILD_DIR APP_ID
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
man="$prefix/share/man/man6/knotrunner.6.gz"
[ -s "$man" ] || fail "no compressed manual page"
[ ! -e "$prefix/share/man/man6/knotrunner.6" ] || fail "an uncompressed manual page beside the compressed one"
gzip -t "$man" || fail "the manual page is not valid gzip"
page="$(gzip -dc "$man")"
grep -q '^\.TH KNOTRUNNER 6' <<<"$page" || fail "the manual page has no title line"
# Every option the program offers is described, and every exit status.
options="$("$prefix/bin/knotrunner" --help | grep -o '^  --[a-z-]*')"
[ -n "$options" ] || fail "knotrunner --help lists no options"
for option in $options; do
  grep -qF -- "${option//-/\\-}" <<<"$page" || fail "the manual page does not describe $option"
done
for status in 0 1 2 3; do
  grep -A1 -x '\.TP' <<<"$page" | grep -qx "\.B $status" || fail "the manual page does not explain exit status $status"
done
for file in Knotrunner.lock replays/; do
  grep -qF "$file" <<<"$page" || fail "the manual page does not name $file"
done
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
for font in SVBasicManual November "Blue Highway" Brasslock; do
  [ -L "$data/Common/$font.ttf" ] || fail "the font $font.ttf is not a link to its Debian package's file"
done
stray="$(cd "$data" && find . -name Setup.ini -o -name Debug.txt -o -name nuscores.dat -o -name crash.dat -o -name '*.tmp';
         find . -maxdepth 1 -name '*.png')"   # screenshots land directly in Files/
[ -z "$stray" ] || fail "the data tree holds files the game writes: $stray"
# The manifest lists everything the install made, links included: removing
# its files leaves nothing but empty folders.
manifest="$build/install_manifest.txt"
[ -s "$manifest" ] || fail "no install manifest"
grep -qF "/share/knotrunner/Files/Common/Brasslock.ttf" "$manifest" || fail "the manifest leaves out the font links"
while IFS= read -r file || [ -n "$file" ]; do   # the manifest has no final newline
  case "$file" in "$prefix"/*) rm -f -- "$file" ;; *) fail "the manifest names $file outside the prefix" ;; esac
done <"$manifest"
left="$(find "$prefix" ! -type d)"
[ -z "$left" ] || fail "removing the manifest's files leaves: $left"

echo "Installed files: desktop entry and metadata valid, icons, manual page, licences and data tree in place."
