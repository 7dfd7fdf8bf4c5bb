#!/bin/sh
# The Windows installer under Wine: a silent install puts both programs
# under Program Files with a Start-menu shortcut and an entry among the
# installed programs; the installed programs start (the window writes its
# Crypt entry for the installed path); the silent uninstaller removes all
# of it, the Crypt entry included. The portable .zip holds the two programs
# and the library.
# Usage: installer_windows_test.sh WINE INSTALLER.EXE PORTABLE.ZIP
set -eu
here=$(dirname "$0")
here=$(cd "$here" && pwd)
installer=$2 portable=$3
. "$here/../cli/wine_common.sh"
. "$here/wine_gui.sh"

prefix=${WINEPREFIX:-$HOME/.wine}
folder="$prefix/drive_c/Program Files/Vellumor"
shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vellumor.lnk"
uninstallKey='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellumor'
verbKey='HKCU\Software\Classes\*\shell\Crypt'
has_key() { "$wine" reg query "$1" >/dev/null 2>&1; }

"$wine" "$installer" /S || fail "installer exited $?"
for f in vellumor.exe vellumor-cli.exe uninstall.exe; do
    [ -f "$folder/$f" ] || fail "$f not installed"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
"$wine" reg query "$uninstallKey" /v QuietUninstallString 2>/dev/null | grep -q 'uninstall.exe" /S' ||
    fail "no uninstaller entry"

"$wine" 'C:\Program Files\Vellumor\vellumor-cli.exe' --version | grep -q '^vellumor-cli ' ||
    fail "installed vellumor-cli does not start"
exe='C:\Program Files\Vellumor\vellumor.exe'
start
"$wine" reg query "$verbKey\\command" /ve 2>/dev/null | grep -qF '"C:\Program Files\Vellumor\vellumor.exe" "%1"' ||
    fail "Crypt entry does not start the installed program"
stop

# The uninstaller runs from a copy of itself, so it is waited for by what it
# removes: all of it, since it goes on after the folder (the shortcut, then
# the registry), and a check once the folder alone is gone failed now and then.
"$wine" "$folder/uninstall.exe" /S || fail "uninstaller exited $?"
for _ in $(seq 300); do
    [ -e "$folder" ] || [ -e "$shortcut" ] || has_key "$uninstallKey" || has_key "$verbKey" || break
    sleep 0.1
done
[ ! -e "$folder" ] || fail "program folder left: $(ls "$folder")"
[ ! -e "$shortcut" ] || fail "shortcut left"
if has_key "$uninstallKey"; then fail "uninstaller entry left"; fi
if has_key "$verbKey"; then fail "Crypt entry left"; fi

[ "$(unzip -Z1 "$portable" | LC_ALL=C sort | tr '\n' ' ')" = \
    "libvellumor-1.dll libvellumor.dll.a vellumor-cli.exe vellumor.def vellumor.exe vellumor.h " ] ||
    fail "portable zip holds $(unzip -Z1 "$portable" | tr '\n' ' ')"

ends installer_windows
