#!/bin/sh
# encrypt-files and decrypt-files of vellumor-cli.exe under Wine against the
# native vellumor-cli on a copy of the same files: a tree walked with -r and
# -j (nested folders, names beyond ASCII, files already carrying the suffix,
# a link back up the tree), --remove-input both ways, a file failing among
# others that succeed, and Ctrl+C. The same files, the same bytes, the same
# summary in the same order, the same exit status.
# Usage: batch_windows_test.sh WINE VELLUMOR-CLI.EXE NATIVE-VELLUMOR-CLI
set -eu
. "$(dirname "$0")/wine_common.sh"
printf 'pass phrase\n' >pass
# Private, as the native tool wants it (Windows has no such check to compare).
chmod 600 pass

# both ARGS...: the native tool in native/, then the Windows one in win/, on
# the same names; fails unless their exit status and their messages agree
# (the Windows names with '\' and CRLF line ends).
both() {
    set +e
    command=$1
    shift
    (cd native && "$native" "$command" --passphrase-file ../pass "$@" 2>../native.err)
    nativeCode=$?
    (cd win && "$wine" "$exe" "$command" --passphrase-file ../pass "$@" 2>../win.err)
    winCode=$?
    set -e
    tr '\\' / <win.err | tr -d '\r' >got.err
    [ "$winCode" -eq "$nativeCode" ] || fail "$*: exit status $winCode, natively $nativeCode"
    cmp -s native.err got.err || fail "$*: messages differ: $(diff native.err got.err)"
}
same() { diff -r --no-dereference native win >/dev/null || fail "$1: the files differ: $(diff -rq --no-dereference native win)"; }

# Names whose UTF-8 byte order (the walk's, as on Linux) differs from their
# UTF-16 or case-blind order: the order of the skipped files shows it.
mkdir -p native/t/a/deeper 'native/t/Grüße/日本'
i=0
for name in top a/one a/deeper/two 'Grüße/日本/ñ €.bin' Grüße/Z Grüße/ｚ Grüße/😀; do
    i=$((i + 1))
    # Text: decrypted with --remove-input, an output must look like data;
    # the same text every run, which libmagic (native) and the built-in
    # signatures (Windows) both name ASCII text, where random Base64 now and
    # then reads to libmagic as some archive's header.
    seq "$i" 100000 | head -c $((i * 25013 % 90000)) >"native/t/$name"
done
: >native/t/a/empty
for name in a/B.vlm a/a.vlm Grüße/é.vlm 'Grüße/😀 old.vlm' 'Grüße/ｚ old.vlm'; do printf x >"native/t/$name"; done
ln -s .. native/t/a/deeper/loop
cp -a native/t original
cp -a native win

both encrypt-files -r -j 3 --remove-input t
same "encrypt-files -r"
grep -qF "8 done, 0 failed, 6 skipped" got.err || fail "encrypt-files -r: $(cat got.err)"
grep -qF "t/a/deeper/loop: skipped: symbolic link, not followed" got.err ||
    fail "encrypt-files -r: $(cat got.err)"
[ ! -e 'win/t/Grüße/日本/ñ €.bin' ] && [ -s 'win/t/Grüße/日本/ñ €.bin.vlm' ] ||
    fail "encrypt-files -r --remove-input: input kept or output missing"

# Back, the link followed this time: it leads to a folder being walked.
both decrypt-files -r --follow-links --remove-input t
same "decrypt-files -r"
grep -qF "t/a/deeper/loop: skipped: leads back to a directory being walked" got.err ||
    fail "decrypt-files --follow-links: $(cat got.err)"
for name in top a/one a/deeper/two 'Grüße/日本/ñ €.bin' Grüße/Z Grüße/ｚ Grüße/😀 a/empty; do
    cmp -s "original/$name" "win/t/$name" || fail "$name does not come back"
done
# The one-byte files that only look encrypted are too short to tell: kept
# (without -a, nothing written: no algorithm can be chosen on them).
left=$(cd win/t && find . -name '*.vlm' | LC_ALL=C sort | tr '\n' '|')
[ "$left" = "./Grüße/é.vlm|./Grüße/ｚ old.vlm|./Grüße/😀 old.vlm|./a/B.vlm|./a/a.vlm|" ] ||
    fail "decrypt-files --remove-input: inputs left or removed: $left"
grep -qF "a/B.vlm: -a auto: too short to tell" got.err || fail "decrypt-files: $(cat got.err)"

# An existing output without --force fails its file only: exit 1, that input
# kept, the others encrypted and removed.
mkdir native/f
for i in 1 2 3 4; do head -c $((i * 7001)) /dev/urandom >"native/f/$i"; done
printf old >native/f/2.vlm
cp -a native/f win/f
both encrypt-files -j 2 --remove-input f/1 f/2 f/3 f/4
same "a failing file"
grep -qF "f/2.vlm: already exists (use --force to replace it)" got.err || fail "a failing file: $(cat got.err)"
grep -qF "3 done, 1 failed, 0 skipped" got.err || fail "a failing file: $(cat got.err)"
[ "$winCode" -eq 1 ] || fail "a failing file: exit status $winCode"
[ "$(cat win/f/2.vlm)" = old ] && [ -e win/f/2 ] || fail "a failing file: its output replaced or its input removed"

# Ctrl+C (Wine turns SIGINT into the console's Ctrl+C event): every file in
# flight stops and removes its temporary file, every input stays, and the
# status is that of SIGINT on Linux.
mkdir big
for i in 1 2 3 4; do truncate -s 300M "big/$i"; done
"$wine" "$exe" encrypt-files -r -q -j 2 --remove-input --passphrase-file pass big 2>err </dev/null &
interrupt_once_running $! big 2
[ "$code" -eq 130 ] || fail "Ctrl+C: exit status $code $(cat err)"
[ "$(ls -a big | tr '\n' ' ')" = ". .. 1 2 3 4 " ] || fail "Ctrl+C: left $(ls -a big)"
grep -qF "0 done, 4 failed, 0 skipped" err || fail "Ctrl+C: $(cat err)"

# A suffix that would lead into another folder, in any of Windows' spellings.
for suffix in 'a\b' 'a/b' 'x:y'; do
    set +e
    "$wine" "$exe" encrypt-files --suffix "$suffix" --passphrase-file pass pass 2>err
    code=$?
    set -e
    [ "$code" -eq 2 ] && grep -qF -- "--suffix needs a suffix without '\\/:'" err ||
        fail "--suffix $suffix: $code $(cat err)"
done

ends batch_windows
