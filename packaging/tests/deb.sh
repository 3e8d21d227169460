#!/bin/sh
# Installs the Debian package with apt, checks its control fields and files, starts the game on a
# private X server with the desktop entry's command, as an ordinary user's login shell would run
# it, until its window shows; on a desktop whose accessibility bus runs, checks that the game loads
# its accessibility module; then removes the package and checks that its files are gone.
# Needs root.
# Usage: deb.sh RELEASE_DIR APP_ID VERSION TITLE ACCESS_MODULE
set -eu
release=$1 id=$2 version=$3 title=$4 module=$5
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/xsession.sh"
[ "$(id -u)" -eq 0 ] || skip "installing the package needs root"
need dpkg-deb apt-get xdotool setpriv dbus-run-session dbus-send
deb=$release/quillark_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb: package_deb_build makes it"

installed=no game=
cleanup() {
    stop_pid "$game"
    stop_x
    [ $installed = no ] || apt-get remove -y -qq -o DPkg::Lock::Timeout=120 quillark >/dev/null 2>&1 || true
}
trap cleanup EXIT
trap 'exit 1' INT TERM

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package) $(field Version) $(field Section)" = "quillark $version games" ] \
    || fail "control: $(field Package) $(field Version) $(field Section)"
depends=$(field Depends)
for dep in fonts-wine fonts-liberation libx11-6 libxft2 libc6; do
    printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$dep\b" || fail "Depends lacks $dep: $depends"
done

desktop=/usr/share/applications/$id.desktop
# The accessibility module is loaded by the game when a screen reader may listen.
files="/usr/games/quillark $module $desktop /usr/share/metainfo/$id.metainfo.xml
    /usr/share/man/man6/quillark.6.gz /usr/share/doc/quillark/copyright
    /usr/share/doc/quillark/changelog.gz"
for size in 16 32 48 64 128 256; do
    files="$files /usr/share/icons/hicolor/${size}x$size/apps/$id.png"
done

installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=120 "$deb" >/dev/null \
    || fail "apt-get install $(basename "$deb") failed"
for f in $files; do
    [ "$(dpkg -S "$f" 2>/dev/null)" = "quillark: $f" ] || fail "$f is not installed by quillark"
done

# The menu runs the entry's Exec line (without field codes such as %f) through the session's PATH:
# here that of an ordinary user's login shell, which has /usr/games where root's has not.
command=$(sed -n 's/^Exec=//p' "$desktop" | sed 's/ *%[a-zA-Z]//g')
[ -n "$command" ] || fail "$desktop has no Exec line"
start_x
setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/nonexistent sh -lc "exec $command" &
game=$!
wait_window "$title" "$game" >/dev/null || fail "the menu's command '$command' showed no window"
stop_pid "$game"
game=

# On a desktop whose accessibility bus runs, the installed game loads its accessibility module.
# shellcheck disable=SC2016
dbus-run-session -- sh -c '
    dbus-update-activation-environment DISPLAY
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null || exit 2
    /usr/games/quillark &
    game=$!
    tries=0
    until grep -q "$1" /proc/$game/maps 2>/dev/null; do
        tries=$((tries + 1))
        [ $tries -le 100 ] || { kill $game; exit 1; }
        sleep 0.1
    done
    kill $game' sh "$module" >/dev/null 2>&1 \
    || fail "the installed game did not load $module with an accessibility bus running"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=120 quillark >/dev/null \
    || fail "apt-get remove quillark failed"
installed=no
! dpkg-query -W -f='${Status}' quillark 2>/dev/null | grep -q "ok installed" \
    || fail "quillark is still installed"
for f in $files; do
    [ ! -e "$f" ] || fail "$f is left after removing the package"
done
echo "$(basename "$deb") installs, starts from the menu's command and removes cleanly"
