#!/bin/sh
# vellumor.exe under Wine on Xvfb, driven as a user would with xdotool:
# started as the Crypt entry starts it, with a file of non-ASCII name, the
# output named from the keyboard, Ctrl+E and the pass phrase twice: the same
# bytes as the native vellumor-cli, keyed from the ANSI code page, a
# character outside it refused; a mismatched confirmation writes nothing; an
# existing output is replaced only after Yes; Decrypt restores the input; a
# file the native tool made with Twofish under the pass phrase's UTF-8 bytes
# opens through the offer, the output named from the input; a wrong pass
# phrase gives the noise warning, whose default No writes nothing; F1
# opens the About box; a long run shows its progress, and Cancel leaves the
# old output as it was; the Crypt entry read back from Wine's registry; and a
# start where the entry cannot be written still takes its file.
# Usage: gui_windows_test.sh WINE VELLUMOR.EXE NATIVE-VELLUMOR-CLI UNWRITABLE-VERB.EXE
set -eu
here=$(dirname "$0")
here=$(cd "$here" && pwd)
unwritable=$4
. "$here/../cli/wine_common.sh"
. "$here/wine_gui.sh"
# Wine's ANSI code page follows the locale: windows-1252.
export LC_ALL=C.UTF-8

input='Grüße € 日本.txt'
# Text, so that what a right key decrypts looks like data.
yes 'What the window encrypts, the command line decrypts.' | head -c 20011 >"$input"
printf 'pässwörd\n' >pass
"$native" encrypt -q -a cast128 --passphrase-file pass --passphrase-encoding windows-1252 "$input" expected.vlm

# Encrypt from the keyboard, Cast-128 chosen with the arrows.
start "$(winpath "$input")"
shot "Vellumor Veva" main-window.png
keys "Vellumor Veva" Down Down Tab Tab
typed "Vellumor Veva" out.vlm
xdotool key ctrl+e
passphrase "Ω"
keys Warning Return
shot "Enter password phrase" passphrase-dialog.png
passphrase pässwörd pässwörd
keys Information Return
cmp -s expected.vlm out.vlm || fail "encrypted output differs from the native tool's"

# The Crypt entry, per user, starts this program with the clicked file.
command=$("$wine" reg query 'HKCU\Software\Classes\*\shell\Crypt\command' /ve 2>/dev/null | tr -d '\r' |
    sed -n 's/.*REG_SZ[[:space:]]*//p')
case "$command" in
*'\vellumor.exe" "%1"') ;;
*) fail "Crypt entry reads '$command'" ;;
esac

# No, then a confirmation that differs: the output stays as it was.
keys "Vellumor Veva" ctrl+e
keys Confirm Return
gone Confirm
keys "Vellumor Veva" ctrl+e
shot Confirm replace-question.png
keys Confirm y
passphrase one two
keys Warning Return
cmp -s expected.vlm out.vlm || fail "output changed after No or a mismatched confirmation"
ls -a | grep -q '\.vellumor-' && fail "temporary file left"

# Yes replaces it.
keys "Vellumor Veva" ctrl+e
keys Confirm y
passphrase other other
keys Information Return
cmp -s expected.vlm out.vlm && fail "output not replaced after Yes"

keys "Vellumor Veva" F1
shot About about-box.png
keys About Escape
gone About
stop

# Decrypt restores the input.
"$native" encrypt -q -a ice --passphrase-file pass --passphrase-encoding windows-1252 "$input" ice.vlm
start "$(winpath ice.vlm)"
keys "Vellumor Veva" Tab Tab
typed "Vellumor Veva" back.txt
xdotool key ctrl+d
passphrase pässwörd
keys Information Return
cmp -s "$input" back.txt || fail "decrypted output differs from the input"
stop

# The window's own key (Windows-1252) and ICE give noise: it offers the one
# candidate that gives data, and decrypts with it on Yes.
"$native" encrypt -q -a twofish --passphrase-file pass "$input" linux.txt.vlm
start "$(winpath linux.txt.vlm)"
keys "Vellumor Veva" ctrl+d
passphrase pässwörd
shot Confirm offer-question.png
keys Confirm y
keys Information Return
cmp -s "$input" linux.txt || fail "the offered decryption differs from the input"

# A wrong pass phrase: the warning, and No, its default, writes nothing.
keys "Vellumor Veva" ctrl+d
keys Confirm y
passphrase wrong
shot Warning noise-warning.png
keys Warning Return
gone Warning
cmp -s "$input" linux.txt || fail "output changed after No to the noise warning"
stop

# A long run shows its progress; Cancel leaves the old output.
truncate -s 1G big.bin
printf 'old' >big.vlm
VELLUMOR_PROGRESS_DELAY_MS=0 start "$(winpath big.bin)"
keys "Vellumor Veva" Tab Tab
typed "Vellumor Veva" big.vlm
xdotool key ctrl+e
keys Confirm y
passphrase long long
visible Encrypting >/dev/null
sleep 1
shot Encrypting progress.png
keys Encrypting Escape
gone Encrypting
[ "$(cat big.vlm)" = old ] || fail "cancelled run changed the output"
ls -a | grep -q '\.vellumor-' && fail "temporary file left after Cancel"
stop

# Where the entry cannot be written, its error is shown and the start goes
# on: the window is whole and has the file it was started with.
setsid "$wine" "$unwritable" "$exe" "$(winpath "$input")" &
app=$!
keys Vellumor Return
keys "Vellumor Veva" Down Down Tab Tab
typed "Vellumor Veva" kept.vlm
xdotool key ctrl+e
passphrase pässwörd pässwörd
keys Information Return
cmp -s expected.vlm kept.vlm || fail "start without the entry lost its file argument"
stop

ends gui_windows
