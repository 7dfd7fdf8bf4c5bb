#!/bin/sh
# The Windows installer under Wine: a silent install puts both programs
# under Program Files with a Start-menu shortcut, an entry among the
# installed programs and the Crypt entry; the installed programs start and
# carry the version and rights notice of the release, as the installer
# does; a silent uninstall while the window runs stops with everything in
# place and exit code 2; one through its pages asks to close it and, once
# it is closed and Retry chosen, removes all of it, the Crypt entry
# included, and leaves no empty key. The portable .zip holds the two
# programs and the library.
# Usage: installer_windows_test.sh WINE INSTALLER.EXE PORTABLE.ZIP VERSION-INFO.EXE ACCESSIBLE-NAMES.EXE
set -eu
here=$(dirname "$0")
here=$(cd "$here" && pwd)
installer=$2 portable=$3 version_info=$4 names=$5
. "$here/../cli/wine_common.sh"
. "$here/wine_gui.sh"

prefix=${WINEPREFIX:-$HOME/.wine}
folder="$prefix/drive_c/Program Files/Vellumor"
shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vellumor.lnk"
uninstallKey='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellumor'
verbKey='HKCU\Software\Classes\*\shell\Crypt'
has_key() { "$wine" reg query "$1" >/dev/null 2>&1; }
verb_starts_installed() {
    "$wine" reg query "$verbKey\\command" /ve 2>/dev/null | grep -qF '"C:\Program Files\Vellumor\vellumor.exe" "%1"'
}

"$wine" "$installer" /S || fail "installer exited $?"
for f in vellumor.exe vellumor-cli.exe uninstall.exe; do
    [ -f "$folder/$f" ] || fail "$f not installed"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
"$wine" reg query "$uninstallKey" /v QuietUninstallString 2>/dev/null | grep -q 'uninstall.exe" /S' ||
    fail "no uninstaller entry"

verb_starts_installed || fail "no Crypt entry for the installed program at install"

version=$("$wine" 'C:\Program Files\Vellumor\vellumor-cli.exe' --version | tr -d '\r' | sed -n 's/^vellumor-cli //p')
[ -n "$version" ] || fail "installed vellumor-cli does not start"
# Windows numbers the release 1.01 as 1.0.1.0; the rights notice is the licence's.
numbered=$(echo "$version" | sed 's/^\([0-9]*\)\.\([0-9]\)\([0-9]\)$/\1.\2.\3.0/')
expected="$numbered
$numbered
$version
$version
$(sed -n '1s/^Copyright (c) /© /p' "$here/../../LICENSE")
manifest"
for program in "$folder/vellumor.exe" "$folder/vellumor-cli.exe" "$installer"; do
    shown=$("$wine" "$version_info" "$program" | tr -d '\r')
    [ "$shown" = "$expected" ] || fail "$(basename "$program") shows $(echo "$shown" | tr '\n' '|')"
done

exe='C:\Program Files\Vellumor\vellumor.exe'
start
verb_starts_installed || fail "Crypt entry does not start the installed program"
# Run in place (_?=, the rest of its command line unquoted, so given in two
# arguments), the uninstaller is waited for and gives its exit code: 2,
# stopped by the script, with everything there still.
set +e
"$wine" "$folder/uninstall.exe" /S '_?=C:\Program' 'Files\Vellumor'
code=$?
set -e
[ "$code" -eq 2 ] || fail "uninstaller exited $code while the program ran"
for f in vellumor.exe vellumor-cli.exe uninstall.exe; do
    [ -f "$folder/$f" ] || fail "$f removed while the program ran"
done
[ -f "$shortcut" ] && has_key "$uninstallKey" && verb_starts_installed || fail "entries removed while the program ran"

# As a user meets it: asked to close the program; closed, Retry, and the
# uninstall completes. It runs from a copy of itself, so it is waited for by
# its windows and by what it removes: all of it, since it goes on after the
# folder (the shortcut, then the registry), and a check once the folder
# alone is gone failed now and then.
setsid "$wine" "$folder/uninstall.exe" &
keys "Vellumor Uninstall: Confirmation" Return
visible "Vellumor Uninstall" >/dev/null
"$wine" "$names" "Vellumor Uninstall" | tr -d '\r' | grep -q '^vellumor.exe is running. Close it, then choose Retry' ||
    fail "not asked to close the program: $("$wine" "$names" "Vellumor Uninstall" | tr -d '\r' | tr '\n' '|')"
stop
keys "Vellumor Uninstall" Return
keys "Vellumor Uninstall: Completed" Return
for _ in $(seq 300); do
    [ -e "$folder" ] || [ -e "$shortcut" ] || has_key "$uninstallKey" || has_key "$verbKey" || break
    sleep 0.1
done
[ ! -e "$folder" ] || fail "program folder left: $(ls "$folder")"
[ ! -e "$shortcut" ] || fail "shortcut left"
if has_key "$uninstallKey"; then fail "uninstaller entry left"; fi
if has_key "$verbKey"; then fail "Crypt entry left"; fi
if has_key 'HKCU\Software\Classes\*\shell'; then fail "empty key of the Crypt entry left"; fi

[ "$(unzip -Z1 "$portable" | LC_ALL=C sort | tr '\n' ' ')" = \
    "libvellumor-1.dll libvellumor.dll.a vellumor-cli.exe vellumor.def vellumor.exe vellumor.h " ] ||
    fail "portable zip holds $(unzip -Z1 "$portable" | tr '\n' ' ')"

ends installer_windows
