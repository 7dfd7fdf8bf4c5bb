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
# opens the About box; a long run shows its progress on the dialog colour,
# and Cancel leaves the old output as it was; the Crypt entry read back from
# Wine's registry; a start where the entry cannot be written still takes its
# file; a read-only output refused before the pass phrase; the controls'
# names through oleacc; the browse dialogs opening in the box's folder or
# the user's documents; the browse glyphs at 150 %.
# Usage: gui_windows_test.sh WINE VELLUMOR.EXE NATIVE-VELLUMOR-CLI UNWRITABLE-VERB.EXE ACCESSIBLE-NAMES.EXE
set -eu
here=$(dirname "$0")
here=$(cd "$here" && pwd)
unwritable=$4 names=$5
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
# Its client area has the dialog colour of the label behind the text, not
# black: right of the text, left of the bar, between bar and Cancel, below.
capture Encrypting 360 96
behind=$(colour 330 19)
for point in "6 44" "150 57" "6 90"; do
    # shellcheck disable=SC2086
    [ "$(colour $point)" = "$behind" ] || fail "progress window at $point is $(colour $point), not $behind"
done
[ "$behind" != "srgb(0,0,0)" ] || fail "progress window's label is black"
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

# A read-only output is refused before the pass phrase is asked, and keeps
# its bytes and its attribute.
printf 'old' >readonly.vlm
chmod a-w readonly.vlm
start "$(winpath "$input")"
keys "Vellumor Veva" Tab Tab
typed "Vellumor Veva" readonly.vlm
xdotool key ctrl+e
visible Error >/dev/null
[ -z "$(xdotool search --onlyvisible --name '^Enter password phrase$')" ] || fail "pass phrase asked first"
keys Error Return
[ "$(cat readonly.vlm)" = old ] && [ "$(stat -c %a readonly.vlm)" = 444 ] || fail "read-only output changed"

# read_box NAME: the value of the box that assistive technology names NAME
# (after the label that names it).
read_box() {
    "$wine" "$names" "Vellumor Veva" | tr -d '\r' | awk -F '\t' -v name="$1" '$1 == name { v = $2 } END { print v }'
}

# A browse dialog opens in the folder of its box's name, or of the input's
# where the box has a bare name.
keys "Vellumor Veva" ctrl+s
typed "Choose the output file" picked.vlm
xdotool key Return
gone "Choose the output file"
[ "$(read_box "Output file")" = "$(winpath picked.vlm)" ] ||
    fail "output dialog opened elsewhere: $(read_box "Output file")"
stop

# Started with no file, as from the Start menu, in the user's documents
# rather than the folder it was started in. Every control that shows no
# text of its own has a name for assistive technology.
start
"$wine" "$names" "Vellumor Veva" | tr -d '\r' | cut -f 1 >names
for name in "Input file" "Output file" "Choose the input file" "Choose the output file" Algorithms; do
    grep -qxF "$name" names || fail "no control named \"$name\"; names: $(tr '\n' '|' <names)"
done
grep -q '^Vellumor Veva  -  one file at a time' names || fail "the banner has no name"
keys "Vellumor Veva" ctrl+o
typed "Choose the input file" picked.txt
xdotool key Return
gone "Choose the input file"
case $(read_box "Input file") in
'C:\users\'*'\Documents\picked.txt') ;;
*) fail "input dialog opened in $(read_box "Input file")" ;;
esac

# The browse glyphs follow the monitor's scale, 150 % too: the open glyph's
# drawn pixels, found inside its button, are half as large again as at 100 %.
glyph() {
    capture "Vellumor Veva" $((367 * $1 / 96)) $((180 * $1 / 96))
    inset=$((2 * $1 / 96))
    size=$((22 * $1 / 96 - 2 * inset)) x=$((left + 338 * $1 / 96 + inset)) y=$((top + 8 * $1 / 96 + inset))
    convert window.png -crop "${size}x$size+$x+$y" +repage -bordercolor 'rgb(223,224,228)' -border 1 -fuzz 5% \
        -trim -format '%w %h' info:
}
set -- $(glyph 96)
stop
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
start
set -- "$@" $(glyph 144)
stop
"$wine" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1
[ $(($3 * 2 - $1 * 3)) -ge -2 ] && [ $(($3 * 2 - $1 * 3)) -le 2 ] && [ $(($4 * 2 - $2 * 3)) -ge -2 ] &&
    [ $(($4 * 2 - $2 * 3)) -le 2 ] || fail "glyph of $1 x $2 pixels at 100 % is $3 x $4 at 150 %"

ends gui_windows
