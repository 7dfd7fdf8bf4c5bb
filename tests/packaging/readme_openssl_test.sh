#!/usr/bin/env bash
# The README's commands for reading files with openssl, taken from the README
# itself, decrypt what vellumor-cli encrypted: DES, CAST-128 and AES, files
# shorter than a block, of whole blocks and with a partial last block.
#   readme_openssl_test.sh README.md VELLUMOR-CLI
set -euo pipefail
readme=$1 cli=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The fenced bash block after the line that names this test.
awk '/runs this very block/ { marked = 1; next }
     marked && /^```bash$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$readme" >"$work/commands.sh"
grep -q '^vellumor_decrypt()' "$work/commands.sh" || {
    echo "no marked vellumor_decrypt block in $readme" >&2
    exit 1
}
# shellcheck source=/dev/null
source "$work/commands.sh"

# Not ASCII, and with a CR LF line end that both sides must drop.
printf 'Gr\xc3\xbc\xc3\x9fe aus Vellumor\r\n' >"$work/pass"
failed=0
for algorithm in des cast128 aes; do
    for length in 0 1 7 8 9 15 16 17 64 8195; do
        plain=$work/plain-$length
        head -c "$length" /dev/urandom >"$plain"
        rm -f "$work/enc" "$work/dec"
        "$cli" encrypt -q -a "$algorithm" --passphrase-file "$work/pass" "$plain" "$work/enc"
        vellumor_decrypt "$algorithm" "$work/enc" "$work/dec" <"$work/pass"
        if ! cmp -s "$plain" "$work/dec"; then
            echo "FAILED: $algorithm, $length bytes: the README's commands do not restore the input" >&2
            failed=1
        fi
    done
done
exit "$failed"
