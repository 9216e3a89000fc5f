# Driving GIMP 3.0.4's own window, in the Debian 13 tree, on a display of
# its own (Xvfb) with xdotool: sourced by gimp3-dialog-test.sh and
# tools/gimp3-dialog.sh. The caller sets root (the source tree), check
# (kelvorin_gegl_check), op (the module) and work (a folder of its own), and
# calls gui_start IMAGE; everything started ends when the caller exits.

gui_fail() {
    echo "gimp3-gui: $*" >&2
    [ -f "$work/gimp.log" ] && tail -n 40 "$work/gimp.log" >&2
    exit 1
}

gui_end() {
    [ -z "${gui_gimp:-}" ] || kill "$gui_gimp" 2>/dev/null || true
    [ -z "${gui_xvfb:-}" ] || kill "$gui_xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
}

# Starts Xvfb and GIMP on IMAGE, with the operation in a data folder of the
# work folder's and a fresh profile that asks nothing at start (no welcome
# dialog, no profile question, no update check) and draws no layer boundary
# over the canvas; returns once GIMP's image window is shown. With op empty,
# GIMP finds the operation where a package installed it and makes its
# profile itself in a fresh home, in the tree entered with the options
# $gui_tree (an overlay, say).
gui_start() {
    image=$1
    rm -rf "$work"
    mkdir -p "$work/home" "$work/cache"
    set --
    if [ -n "$op" ]; then
        mkdir -p "$work/data/gegl-0.4/plug-ins" "$work/profile"
        cp "$op" "$work/data/gegl-0.4/plug-ins/"
        cat >"$work/profile/gimprc" <<'RC'
(config-version "3.0.4")
(show-welcome-dialog no)
(show-tips no)
(check-updates no)
(color-profile-policy keep)
(default-view (show-layer-boundary no) (show-selection no))
RC
        set -- XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" GIMP3_DIRECTORY="$work/profile"
    fi
    trap gui_end EXIT
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" </dev/null \
        >/dev/null 2>&1 &
    gui_xvfb=$!
    tries=0
    while ! grep -q '[0-9]' "$work/display" 2>/dev/null; do
        tries=$((tries + 1))
        [ $tries -le 300 ] && kill -0 "$gui_xvfb" 2>/dev/null || gui_fail "Xvfb did not start"
        sleep 0.1
    done
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
    # shellcheck disable=SC2086
    "$root/tools/in-gimp3-tree.sh" ${gui_tree:-} --bind "$work" --bind "$(dirname "$image")" \
        /usr/bin/env HOME="$work/home" "$@" gimp-3.0 -d -f "$image" >"$work/gimp.log" 2>&1 &
    gui_gimp=$!
    gui_main=$(gui_window ' – GIMP$') || gui_fail "GIMP's image window did not open"
}

# The id of the first visible window whose name matches $1, within 60 s.
gui_window() {
    deadline=$(($(date +%s) + 60))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$gui_gimp" 2>/dev/null || return 1
        sleep 0.2
    done
    return 1
}

# Whether a window named $1 is shown.
gui_shown() {
    [ -n "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]
}

# Filters > Brindlex > Morvane... with the keyboard (the submenu is the
# menu's last entry, Morvane... its only one); returns the dialog's id,
# moved off the canvas.
gui_open_filter() {
    xdotool windowfocus --sync "$gui_main" key alt+r
    sleep 0.5
    xdotool key End Right
    sleep 0.5
    xdotool key Return
    dialog=$(gui_window '^Morvane \(kelvorin:morvane\)$') || return 1
    xdotool windowmove --sync "$dialog" 820 600 mousemove 1275 1015
    echo "$dialog"
}

# Waits until the screen shows $1 (kelvorin_gegl_check find-shown's words)
# for the image $2 filtered with Light $3, Dark $4, Method $5.
gui_wait_shown() {
    deadline=$(($(date +%s) + 30))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        import -window root "$work/screen.png" 2>/dev/null &&
            convert "$work/screen.png" -alpha off -type TrueColor "PNG24:$work/screen-rgb.png" &&
            [ "$("$check" find-shown "$work/screen-rgb.png" "$2" "$3" "$4" "$5")" = "$1" ] &&
            return 0
        sleep 0.3
    done
    "$check" find-shown "$work/screen-rgb.png" "$2" "$3" "$4" "$5" >&2
    return 1
}

# Waits until the screen holds still: two screenshots half a second apart
# the same (GIMP redraws the canvas a moment after each change).
gui_settle() {
    deadline=$(($(date +%s) + 30))
    import -window root "$work/last.ppm"
    while :; do
        sleep 0.5
        import -window root "$work/now.ppm"
        cmp -s "$work/now.ppm" "$work/last.ppm" && return 0
        [ "$(date +%s)" -lt "$deadline" ] || gui_fail "the screen does not settle"
        mv "$work/now.ppm" "$work/last.ppm"
    done
}
