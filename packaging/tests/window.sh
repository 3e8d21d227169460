#!/bin/sh
# Starts the game on a private X server and reads its window's properties back: the WM_CLASS that
# the desktop entry's StartupWMClass names, the UTF-8 title, the process id, the close protocol and
# a 32x32 _NET_WM_ICON whose pixels are those of app/MAINICON.xpm.
# Usage: window.sh EXECUTABLE APP_ID TITLE
set -eu
exe=$1 id=$2 title=$3
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/xsession.sh"
need xdotool xprop convert od

game=
tmp=$(mktemp -d)
trap 'stop_pid "$game"; stop_x; rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM
start_x
"$exe" &
game=$!
win=$(wait_window "$title" "$game") || fail "no window"
prop() { xprop -id "$win" "$@"; }

wmclass=$(sed -n 's/^StartupWMClass=//p' "$here/$id.desktop")
[ "$(prop WM_CLASS | sed -n 's/.*, "\(.*\)"$/\1/p')" = "$wmclass" ] \
    || fail "$(prop WM_CLASS), the desktop entry says StartupWMClass=$wmclass"
[ "$(prop _NET_WM_NAME)" = "_NET_WM_NAME(UTF8_STRING) = \"$title\"" ] || fail "$(prop _NET_WM_NAME)"
[ "$(prop _NET_WM_PID)" = "_NET_WM_PID(CARDINAL) = $game" ] \
    || fail "$(prop _NET_WM_PID), the game's process is $game"
prop WM_PROTOCOLS | grep -qw WM_DELETE_WINDOW || fail "$(prop WM_PROTOCOLS)"

# _NET_WM_ICON is a run of entries "width, height, width*height ARGB pixels". Both sides print a
# pixel as its ARGB number, a transparent one as "-".
prop -notype -f _NET_WM_ICON 32c ' = $0+\n' _NET_WM_ICON | sed 's/^[^=]*=//' | tr ',' '\n' | awk '
    NF { v[n++] = $1 + 0 }
    END {
        for (i = 0; i + 1 < n; i += 2 + v[i] * v[i + 1])
            if (v[i] == 32 && v[i + 1] == 32) {
                for (p = i + 2; p < i + 2 + 1024 && p < n; p++)
                    if (v[p] < 16777216) print "-"; else printf "%.0f\n", v[p]
                exit
            }
    }' >"$tmp/window"
convert "$here/../app/MAINICON.xpm" -depth 8 rgba:- | od -An -v -tu1 -w4 | awk '
    { if ($4 == 0) print "-"; else printf "%.0f\n", (($4 * 256 + $1) * 256 + $2) * 256 + $3 }' \
    >"$tmp/xpm"
[ -s "$tmp/window" ] || fail "_NET_WM_ICON has no 32x32 entry: $(prop _NET_WM_ICON | head -n 2)"
cmp -s "$tmp/window" "$tmp/xpm" \
    || fail "the 32x32 _NET_WM_ICON differs from app/MAINICON.xpm in $(paste "$tmp/window" "$tmp/xpm" | awk '$1 != $2' | wc -l) pixels"
echo "the window's class, title, process id, protocols and icon are right"
