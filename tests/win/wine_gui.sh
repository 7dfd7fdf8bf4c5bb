# What the tests of the Windows desktop program share, sourced after
# tests/cli/wine_common.sh: an X display of their own (Xvfb), the program
# started under Wine, and its windows found by title and used with the
# keyboard and the mouse through xdotool.
#
# Wine without a window manager gives a newly shown window no keyboard
# focus, so each step first gives the X focus to the window (from the root
# window, so that Wine sees it arrive even where the window had it before)
# and clicks into it, in its bottom left corner where no control is, as a
# user would click into a window that did not come up focused.
# A Wine prefix of their own beside the console tests' one: a wineserver
# whose first program had no display shows no window of a later one.
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine}-desktop"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>display 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s display ] && break; sleep 0.1; done
export DISPLAY=":$(cat display)"
root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
app=
trap 'if [ -n "$app" ]; then kill "$app" 2>/dev/null; fi; kill "$xvfb"; cd /; rm -rf "$dir"' EXIT
for signal in HUP INT PIPE TERM; do
    trap "echo 'ended by SIG$signal' >&2; exit 1" $signal
done

# visible NAME: the id of a shown window titled exactly NAME, within 60 s.
visible() {
    for _ in $(seq 600); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
        [ -n "$id" ] && echo "$id" && return 0
        sleep 0.1
    done
    echo "no window \"$1\"; shown: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')" >&2
    return 1
}

# gone NAME: waits until no window titled NAME is shown (60 s at most).
gone() {
    for _ in $(seq 600); do
        [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ] && return 0
        sleep 0.1
    done
    echo "window \"$1\" still shown" >&2
    return 1
}

# focus NAME: clicks into the window titled NAME.
focus() {
    id=$(visible "$1") || return 1
    xdotool windowfocus --sync "$root" windowfocus --sync "$id"
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove $((X + 6)) $((Y + HEIGHT - 6)) click 1 mousemove 0 0
    sleep 0.5
}

# keys NAME KEY...: presses the keys in the window titled NAME.
keys() {
    name=$1
    shift
    focus "$name" && xdotool key --delay 60 "$@"
}

# typed NAME TEXT: types TEXT in the window titled NAME.
typed() {
    focus "$1" && xdotool type --delay 60 "$2"
}

# passphrase TEXT [CONFIRMATION]: answers the pass phrase dialog, and its
# second asking where a confirmation is given. The same window asks again:
# its X window is waited for to go (3 s at most, Wine may be quicker than
# the look) so that the confirmation is not typed before it shows anew.
passphrase() {
    dialog=$(visible "Enter password phrase") || return 1
    typed "Enter password phrase" "$1" && xdotool key Return
    if [ $# -gt 1 ]; then
        for _ in $(seq 30); do
            xwininfo -id "$dialog" | grep -q IsUnMapped && break
            sleep 0.1
        done
        shot "Confirm pass phrase" confirmation-dialog.png
        typed "Confirm pass phrase" "$2" && xdotool key Return
    fi
}

# start ARGUMENT...: the program under Wine, until its main window shows. In
# a session of its own: Wine sends a console's Ctrl+C to the process group,
# and another test's Ctrl+C under the same wineserver must not end this one.
start() {
    setsid "$wine" "$exe" "$@" &
    app=$!
    visible "Vellumor Veva" >/dev/null
}

# stop: closes the program started last with Alt+F4, as a user would, so
# that what it started it with ends too; ended by a signal if it has not
# gone within 10 s.
stop() {
    keys "Vellumor Veva" alt+F4 || true
    for _ in $(seq 100); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=
}

# shot NAME FILE: the window titled NAME as a PNG in $VELLUMOR_SCREENSHOTS,
# where that is set; the pointer is moved away first.
shot() {
    [ -n "${VELLUMOR_SCREENSHOTS:-}" ] || return 0
    xdotool mousemove 0 0
    sleep 0.5
    xwd -silent -id "$(visible "$1")" | convert xwd:- "$VELLUMOR_SCREENSHOTS/$2"
}

# capture NAME WIDTH HEIGHT: the window titled NAME, whose client area is
# WIDTH by HEIGHT pixels, in window.png, and the client area's corner in it
# as `left` and `top` (the frame as wide on three sides, the title bar above).
capture() {
    xdotool mousemove 0 0
    sleep 0.5
    xwd -silent -id "$(visible "$1")" | convert xwd:- window.png
    set -- "$2" "$3" $(identify -format '%w %h' window.png)
    left=$((($3 - $1) / 2))
    top=$(($4 - $2 - left))
}

# colour X Y: the colour at the client point X,Y of the last capture.
colour() {
    convert window.png -format "%[pixel:p{$((left + $1)),$((top + $2))}]" info:
}

# The Windows name of a file in the scratch folder, as the Crypt entry gives it.
winpath() {
    printf 'Z:%s\\%s' "$(pwd | tr / '\\')" "$1"
}
