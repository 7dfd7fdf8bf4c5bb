#!/bin/sh
# vellumor-cli.exe under Wine against the native vellumor-cli: for every
# cipher the same bytes from a file with a non-ASCII name, decrypted back;
# the pass phrase's bytes in the ANSI code page or a named one; the
# refusals (a second spelling or a hard link of the input as OUTPUT, an
# existing OUTPUT without --force, OUTPUT in a missing folder, a read-only
# OUTPUT even with --force) with the native tool's exit code, the input
# intact and nothing left behind; Ctrl+C in the middle of a run; identify
# and -a auto on a file keyed elsewhere; the age commands, not available
# there.
# Usage: cli_windows_test.sh WINE VELLUMOR-CLI.EXE NATIVE-VELLUMOR-CLI
set -eu
. "$(dirname "$0")/wine_common.sh"
# Wine reads the environment in the locale's character set, and its own
# locale (en-US: ANSI code page windows-1252) follows this one.
export LC_ALL=C.UTF-8
win() { "$wine" "$exe" "$@"; }

input='Grüße € 日本.bin'
head -c 100003 /dev/urandom >"$input"
cp "$input" original
printf 'pass phrase\n' >pass
ln "$input" 'hard link.bin'

# Every algorithm, as -a names them: selftest's lines after MD5's.
for algorithm in $("$native" selftest | awk '$1 != "MD5" { print tolower($1) }'); do
    "$native" encrypt -q -a $algorithm --passphrase-file pass "$input" native.out
    win encrypt -q -a $algorithm --passphrase-file pass "$input" "$algorithm ñ.out" ||
        fail "$algorithm: encrypt exited $?"
    cmp -s native.out "$algorithm ñ.out" || fail "$algorithm: differs from the native output"
    # Random by nature, the data looks like noise: taken as such.
    win decrypt -q -a $algorithm --accept-noise --passphrase-file pass "$algorithm ñ.out" "back ñ.bin" 2>/dev/null ||
        fail "$algorithm: decrypt exited $?"
    cmp -s original "back ñ.bin" || fail "$algorithm: does not decrypt back"
    rm -f native.out "$algorithm ñ.out" "back ñ.bin"
done

# refused NAME EXPECTED-MESSAGE [OPTIONS]: refused as the native tool
# refuses it (for the spellings Windows alone has: with exit code 1).
refused() {
    name=$1 message=$2
    shift 2
    set +e
    win encrypt -q --passphrase-file pass "$@" "$input" "$name" 2>err
    code=$?
    set -e
    grep -qF "$message" err || fail "$name: message $(cat err)"
    [ "$code" -eq 1 ] || fail "$name: exit code $code"
    cmp -s original "$input" || fail "$name: input changed"
    if ls -a | grep -q '\.vellumor-'; then fail "$name: temporary file left"; fi
}
refused ".\\$input" "is the input file" -f
refused 'GRÜßE € 日本.BIN' "is the input file" -f
refused 'hard link.bin' "is the input file" -f
printf 'old' >existing
refused existing "already exists (use --force to replace it)"
[ "$(cat existing)" = old ] || fail "existing output changed"
refused 'missing\out' "missing\\out: "
# A read-only output is kept, attribute and all, even with --force.
printf 'old' >readonly
chmod a-w readonly
refused readonly "readonly: is read-only" -f
[ "$(cat readonly)" = old ] && [ "$(stat -c %a readonly)" = 444 ] || fail "read-only output changed"
[ ! -e missing ] || fail "missing folder created"

# The native tool's codes for the same refusals.
set +e
"$native" encrypt -q --passphrase-file pass "$input" existing 2>/dev/null
[ $? -eq 1 ] || fail "native exit code differs for an existing output"
set -e

# Standard input and output as binary streams: no CR added, no ^Z end.
printf 'a\nb\032c\r\n' >text
win encrypt -q --passphrase-file pass - - <text >text.win || fail "streams: encrypt exited $?"
"$native" encrypt -q --passphrase-file pass - - <text >text.native
cmp -s text.win text.native || fail "streams: differ from the native output"

# From the environment, the same bytes as from a file.
VELLUMOR_TEST_PASS='pass phrase' win encrypt -q -a twofish --passphrase-env VELLUMOR_TEST_PASS "$input" env.win ||
    fail "--passphrase-env: exited $?"
"$native" encrypt -q -a twofish --passphrase-file pass "$input" env.native
cmp -s env.win env.native || fail "--passphrase-env: differs from the native output"

# Pass phrase bytes: typed or environment text is keyed in the ANSI code
# page (Wine's default locale has windows-1252), a file's bytes as they are;
# --passphrase-encoding names another set. Each must match the native tool
# given the bytes that should result.
# same_key WHAT "WINDOWS OPTIONS" "NATIVE OPTIONS"
same_key() {
    rm -f key.win key.native
    # shellcheck disable=SC2086 # the options are split on purpose
    win encrypt -q -a cast128 $2 "$input" key.win 2>err || fail "$1: exited $? $(cat err)"
    # shellcheck disable=SC2086
    "$native" encrypt -q -a cast128 $3 "$input" key.native
    cmp -s key.win key.native || fail "$1: differs from the native output"
}
printf 'p\344ssw\366rd\n' >latin1
printf 'p\303\244ssw\303\266rd\n' >utf8
export VELLUMOR_ACCENTED='pässwörd' VELLUMOR_GREEK='Ωμέγα'
same_key "environment in the ANSI code page" "--passphrase-env VELLUMOR_ACCENTED" "--passphrase-file latin1"
same_key "a file's bytes as they are" "--passphrase-file utf8" "--passphrase-file utf8"
same_key "a file read as UTF-8 when an encoding is named" "--passphrase-file utf8 --passphrase-encoding CP1252" \
    "--passphrase-file latin1"
same_key "environment in a named code page" "--passphrase-env VELLUMOR_GREEK --passphrase-encoding windows-1253" \
    "--passphrase-env VELLUMOR_GREEK --passphrase-encoding windows-1253"
same_key "environment as UTF-8" "--passphrase-env VELLUMOR_GREEK --passphrase-encoding utf-8" \
    "--passphrase-env VELLUMOR_GREEK"
same_key "an ISO name" "--passphrase-env VELLUMOR_ACCENTED --passphrase-encoding ISO-8859-2" \
    "--passphrase-env VELLUMOR_ACCENTED --passphrase-encoding ISO-8859-2"
same_key "an OEM code page" "--passphrase-file utf8 --passphrase-encoding cp850" \
    "--passphrase-file utf8 --passphrase-encoding cp850"
printf 'ok\377\n' >notutf8
# usage_error WHAT MESSAGE OPTIONS...: exit 2 with MESSAGE, and no output.
usage_error() {
    what=$1 message=$2
    shift 2
    set +e
    win encrypt -q "$@" "$input" refused.out 2>err
    code=$?
    set -e
    [ "$code" -eq 2 ] && grep -qF "$message" err || fail "$what: $code $(cat err)"
    [ ! -e refused.out ] || fail "$what: output written"
}
usage_error "a character the ANSI code page lacks" "character 1 cannot be written in windows-1252" \
    --passphrase-env VELLUMOR_GREEK
usage_error "an unknown encoding" "unknown pass phrase encoding 'klingon'" \
    --passphrase-file utf8 --passphrase-encoding klingon
usage_error "a code page converted a character at a time" "unknown pass phrase encoding 'cp50220'" \
    --passphrase-file utf8 --passphrase-encoding cp50220
usage_error "bytes that are not UTF-8" "byte 3 is not UTF-8 text" --passphrase-file notutf8 --passphrase-encoding cp1252

# A file keyed on Linux from the UTF-8 bytes of the pass phrase: identify and
# -a auto find it among the candidates from the environment's text, and a
# wrong algorithm is refused, or warned of with --accept-noise; types are named without libmagic.
for i in $(seq 200); do echo "line $i of a text file"; done >text.txt
"$native" encrypt -q -a twofish --passphrase-file utf8 text.txt made-on-linux.vlm
win identify --passphrase-env VELLUMOR_ACCENTED made-on-linux.vlm >identified 2>err || fail "identify: $? $(cat err)"
[ "$(tr -d '\r' <identified)" = "made-on-linux.vlm: twofish, pass phrase in utf-8: ASCII text" ] ||
    fail "identify: $(cat identified)"
win decrypt -q -a auto --passphrase-env VELLUMOR_ACCENTED made-on-linux.vlm text.back 2>err ||
    fail "-a auto: $? $(cat err)"
cmp -s text.txt text.back || fail "-a auto: does not decrypt back"
status=0
win decrypt -q -a des --passphrase-file utf8 made-on-linux.vlm noise.out 2>err || status=$?
[ "$status" -eq 3 ] && [ ! -e noise.out ] || fail "wrong -a: exited $status, or wrote its output"
grep -qF "made-on-linux.vlm: decrypted, it looks like random noise" err || fail "wrong -a: $(cat err)"
win decrypt -q -a des --accept-noise --passphrase-file utf8 made-on-linux.vlm noise.out 2>err ||
    fail "--accept-noise: exited $?"
grep -qF "noise.out looks like random noise" err || fail "--accept-noise: no warning: $(cat err)"
win --help | grep -qF "without libmagic" || fail "--help does not say how types are named"

# No console to ask on (setsid: not even the terminal this runs in):
# refused as a usage error, not waited for.
set +e
setsid -w "$wine" "$exe" encrypt -q "$input" out 2>err </dev/null
code=$?
set -e
[ "$code" -eq 2 ] && grep -qF "no console" err || fail "no console: $code $(cat err)"

# Only where POSIX has it.
set +e
win encrypt -q --passphrase-fd 0 "$input" out 2>err </dev/null
code=$?
set -e
[ "$code" -eq 2 ] && grep -qF "not available on Windows" err || fail "--passphrase-fd: $code $(cat err)"

# No libsodium for Windows: the age commands say so before asking anything.
for command in export-age export-age-files; do
    set +e
    win $command -q "$input" 2>err </dev/null
    code=$?
    set -e
    [ "$code" -eq 1 ] && grep -qF "$command is not available on this system" err || fail "$command: $code $(cat err)"
done

# Ctrl+C (Wine turns SIGINT into the console's Ctrl+C event) ends the run
# with the status of SIGINT on Linux, its temporary file removed and the old
# output as it was.
truncate -s 300M big
printf 'old' >big.out
"$wine" "$exe" encrypt -q -f --passphrase-file pass big big.out 2>err </dev/null &
interrupt_once_running $! . 1
[ "$code" -eq 130 ] || fail "Ctrl+C: exit status $code"
[ "$(cat big.out)" = old ] || fail "Ctrl+C: the old output changed"
if ls -a | grep -q '\.vellumor-'; then fail "Ctrl+C: temporary file left"; fi

ends cli_windows
