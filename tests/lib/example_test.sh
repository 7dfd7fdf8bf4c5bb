#!/bin/sh
# The C example: its encryption is vellumor-cli's with Rijndael, byte for
# byte, and what it decrypts back is the input. Names relative to the
# scratch folder, so that the Windows programs under Wine take them as well.
#   example_test.sh [EMULATOR] EXAMPLE CLI
set -eu
if [ $# -eq 3 ]; then run=$1; shift; else run=; fi
example=$1 cli=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
i=0
while [ $i -lt 3000 ]; do echo "line $i of the example's text"; i=$((i + 1)); done >text
$run "$example" "example pass phrase" text text.vlm back >said
cat said
grep -q 'text.vlm: rijndael, pass phrase bytes as given' said
cmp text back
echo "example pass phrase" >pass
$run "$cli" encrypt -q -a rijndael --passphrase-file pass text cli.vlm
cmp text.vlm cli.vlm
