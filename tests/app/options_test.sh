#!/bin/sh
# The desktop program's answers that need no window, from a terminal with no
# display: --help and --version on standard output, and a start that cannot
# open its window said in one line, exit 1, not Qt's abort.
#   options_test.sh VELLUMOR VERSION
set -u
program=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"

"$program" --help >"$work/out" 2>"$work/err" || fail "--help exits $?"
head -n 1 "$work/out" | grep -q '^Usage: vellumor \[FILE\]$' || fail "--help says: $(cat "$work/out" "$work/err")"
grep -q -- '--remove-entries' "$work/out" || fail "--help does not name --remove-entries"
[ "$("$program" --version)" = "vellumor $version" ] || fail "--version says $("$program" --version 2>&1)"
"$program" --version extra >/dev/null 2>&1
[ $? -eq 2 ] || fail "--version with another argument is not a usage error"

for display in "" ":vellumor-none"; do
    if [ -n "$display" ]; then export DISPLAY="$display"; fi
    "$program" "$work/file.txt" >"$work/out" 2>"$work/err"
    status=$?
    [ $status -eq 1 ] || fail "a start without a display ($display) exits $status: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '^vellumor: ' "$work/err" || fail "without a display ($display) it says: $(cat "$work/err")"
done
unset DISPLAY

# Nothing written, nothing to remove, and nothing said.
"$program" --remove-entries >"$work/out" 2>&1 || fail "--remove-entries exits $?"
[ ! -s "$work/out" ] || fail "--remove-entries with no entries says: $(cat "$work/out")"
exit 0
