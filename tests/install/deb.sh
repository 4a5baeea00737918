#!/usr/bin/env bash
# The Debian package: CPack makes it from the tested build (the same rules as
# scripts/package.sh, for the prefix /usr), dpkg -i installs it, `knotrunner
# --version` answers from /usr/bin with the installed data folder, a short
# session as user 65534 saves its score in that user's home, and dpkg -r
# leaves nothing of it under /usr. Needs root; without it the test is skipped
# (status 77). Usage: deb.sh BUILD_DIR READ_SCORES
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ "$(id -u)" -ne 0 ]; then
  echo "Skipped: installing a Debian package needs root."
  exit 77
fi
if dpkg-query -W -f='${Status}' knotrunner 2>/dev/null | grep -q "install ok installed"; then
  echo "Skipped: a knotrunner package is installed on this machine already; not touching it."
  exit 77
fi
build="$1"
read_scores="$2"
source "$here/../e2e/session.sh"

work="$(mktemp -d)"
installed=0
cleanup() {
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  [ "$installed" -eq 1 ] && dpkg -r knotrunner >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
# Its own X server without access control, so the unprivileged user reaches it.
own_display -ac
chmod 755 "$work"

(cd "$build" && cpack -G DEB -B "$work/deb" -D CPACK_PACKAGING_INSTALL_PREFIX=/usr >/dev/null) || fail "cpack failed"
deb="$(ls "$work"/deb/knotrunner_271_*.deb)"
fields="$(dpkg-deb -f "$deb" Section Depends)"
grep -qx 'Section: games' <<<"$fields" || fail "section is not games: $fields"
for package in fonts-dejavu-core fonts-comfortaa fonts-open-sans fonts-vollkorn libsdl2 libopenal1 libfreetype6 libpng16-16 libvorbisfile3; do
  grep -q "$package" <<<"$fields" || fail "Depends lacks $package: $fields"
done
listing="$(dpkg-deb -c "$deb")"
grep -q '/usr/share/knotrunner/Files/Setup.ini' <<<"$listing" && fail "the package ships a settings file"

# What of the package's paths is there before it: the shared folders.
mapfile -t paths < <(awk '{ for (i = 6; i <= NF; ++i) printf "%s%s", $i, (i < NF ? " " : "\n") }' <<<"$listing" \
                     | sed -e 's| -> .*||' -e 's|^\./|/|' -e 's|/$||' | grep -v '^$')
# A set, not a list piped to grep: under pipefail, grep -q leaving early made
# the writer's SIGPIPE count as "not there before".
declare -A existed=()
for path in "${paths[@]}"; do
  if [ -e "$path" ] || [ -L "$path" ]; then existed["$path"]=1; fi
done

dpkg -i "$deb" >/dev/null || fail "dpkg -i failed"
installed=1
# Whole answers are read before grep looks, so no early exit breaks a pipe.
version="$(knotrunner --version)"
[ "$(head -n 1 <<<"$version")" = "Knotrunner release 271" ] || fail "knotrunner --version says: $version"
grep -qxF "data folder: /usr/share/knotrunner/Files/" <<<"$version" || fail "--version names another data folder"
# Root without HOME (a service, su without -l) still writes in a home, the
# user database's, never under /usr.
root_home="$(getent passwd 0 | cut -d: -f6)"
version="$(env -u HOME -u XDG_DATA_HOME knotrunner --version)"
grep -qxF "files written to: $root_home/.local/share/knotrunner/Files/" <<<"$version" \
  || fail "root without HOME would write to: $(sed -n 3p <<<"$version")"

home="$work/home"
runtime="$work/run"
mkdir -p "$home" "$runtime"
chown 65534:65534 "$home" "$runtime"
chmod 700 "$home" "$runtime"
log="$home/.local/share/knotrunner/Files/Debug.txt"
out="$work/out.txt"
play_session z Debian "" setpriv --reuid=65534 --regid=65534 --clear-groups \
  env -i HOME="$home" XDG_RUNTIME_DIR="$runtime" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin MESA_SHADER_CACHE_DISABLE=true knotrunner
records="$("$read_scores" "$home/.local/share/knotrunner/Files/271")"
[ "$records" = "0|Debian|0|0" ] || fail "the installed game stored: $records"
[ -f "$home/.local/share/knotrunner/Files/Setup.ini" ] || fail "the installed game saved no settings"

dpkg -r knotrunner >/dev/null || fail "dpkg -r failed"
installed=0
left=()
for path in "${paths[@]}"; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  [ -n "${existed[$path]:-}" ] || left+=("$path")
done
[ ${#left[@]} -eq 0 ] || fail "left behind after dpkg -r: ${left[*]}"
stray="$(find /usr -xdev -iname '*knotrunner*' 2>/dev/null | head)"
[ -z "$stray" ] || fail "left behind under /usr: $stray"
echo "Debian package: installed, played from /usr/bin by user 65534 (score saved in its home), removed without a trace under /usr."
