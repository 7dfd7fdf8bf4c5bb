#!/bin/sh
# The C example: its encryption is vellumor-cli's with Rijndael, byte for
# byte, and what it decrypts back is the input.
#   example_test.sh [EMULATOR] EXAMPLE CLI
set -eu
if [ $# -eq 3 ]; then run=$1; shift; else run=; fi
example=$1 cli=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
i=0
while [ $i -lt 3000 ]; do echo "line $i of the example's text"; i=$((i + 1)); done >"$work/text"
$run "$example" "example pass phrase" "$work/text" "$work/text.vlm" "$work/back" >"$work/said"
cat "$work/said"
grep -q ': rijndael, pass phrase bytes as given' "$work/said"
cmp "$work/text" "$work/back"
echo "example pass phrase" >"$work/pass"
$run "$cli" encrypt -q -a rijndael --passphrase-file "$work/pass" "$work/text" "$work/cli.vlm"
cmp "$work/text.vlm" "$work/cli.vlm"
