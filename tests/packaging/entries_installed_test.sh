#!/bin/sh
# The file managers' entries of the installed package, as a user meets them:
# Dolphin, Nemo and PCManFM-Qt have theirs for every user, starting
# /usr/bin/vellumor, so a start writes none of those for the user, only
# Thunar's action (into the user's list, beside the others), Caja's and
# GNOME Files' scripts; "vellumor --remove-entries" takes back exactly those.
# Run by scripts/test-packages with the package installed, in a fake home.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "entries: FAILED: $*" >&2
    exit 1
}
unset XDG_DATA_DIRS XDG_CONFIG_DIRS DISPLAY WAYLAND_DISPLAY
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
label="Encrypt or decrypt with Vellumor"

for entry in /usr/share/kio/servicemenus/vellumor.desktop /usr/share/nemo/actions/vellumor.nemo_action \
    /usr/share/file-manager/actions/vellumor.desktop; do
    grep -qx "Name=$label" "$entry" || fail "$entry is not labelled '$label'"
    grep -q "^Exec=[\"']/usr/bin/vellumor[\"'] %[fF]$" "$entry" || fail "$entry does not start /usr/bin/vellumor"
done

mkdir -p "$XDG_CONFIG_HOME/Thunar"
thunar_list='<?xml version="1.0" encoding="UTF-8"?>
<actions>
<action>
	<name>Open Terminal Here</name>
	<unique-id>1-1</unique-id>
	<command>exo-open %f</command>
</action>
</actions>'
printf '%s\n' "$thunar_list" >"$XDG_CONFIG_HOME/Thunar/uca.xml"

QT_QPA_PLATFORM=offscreen /usr/bin/vellumor 2>"$work/said" &
pid=$!
caja="$XDG_CONFIG_HOME/caja/scripts/$label"
nautilus="$XDG_DATA_HOME/nautilus/scripts/$label"
for _ in $(seq 200); do
    [ -f "$nautilus" ] && break
    sleep 0.1
done
sleep 0.5
kill "$pid"
wait "$pid" || true
[ ! -s "$work/said" ] || fail "the start said: $(cat "$work/said")"
for script in "$caja" "$nautilus"; do
    [ -x "$script" ] && grep -q "^exec '/usr/bin/vellumor' " "$script" || fail "no script $script for /usr/bin/vellumor"
done
grep -q "<command>'/usr/bin/vellumor' %f</command>" "$XDG_CONFIG_HOME/Thunar/uca.xml" ||
    fail "no Thunar action: $(cat "$XDG_CONFIG_HOME/Thunar/uca.xml")"
grep -q "Open Terminal Here" "$XDG_CONFIG_HOME/Thunar/uca.xml" || fail "Thunar's other actions are gone"
[ ! -e "$XDG_DATA_HOME/kio" ] && [ ! -e "$XDG_DATA_HOME/nemo" ] && [ ! -e "$XDG_DATA_HOME/file-manager" ] ||
    fail "a start wrote a user entry the system's serve: $(find "$XDG_DATA_HOME")"

/usr/bin/vellumor --remove-entries >"$work/removed" || fail "--remove-entries exits $?"
[ "$(grep -c '^vellumor: removed the ' "$work/removed")" -eq 3 ] || fail "--remove-entries says: $(cat "$work/removed")"
[ ! -e "$caja" ] && [ ! -e "$nautilus" ] || fail "--remove-entries left a script"
[ "$(cat "$XDG_CONFIG_HOME/Thunar/uca.xml")" = "$thunar_list" ] ||
    fail "Thunar's list after --remove-entries: $(cat "$XDG_CONFIG_HOME/Thunar/uca.xml")"
