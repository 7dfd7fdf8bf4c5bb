#!/usr/bin/env bash
# How often the algorithm of an encrypted file is identified right: builds
# the corpus (bench/identify_corpus.sh), checks on a few of its files that
# the benchmark encrypts a file's start exactly as vellumor-cli encrypt does
# and that vellumor-cli identify names the algorithm, then runs the
# benchmark, which prints a Markdown table.
#
#   bench/identify.sh [BINDIR] [CORPUS]
#
# BINDIR holds vellumor-cli and vellumor-identify-bench (default
# build-bench/bin); CORPUS is where the corpus goes (default a temporary
# folder, removed at the end; a given one is kept).
set -euo pipefail

bin=${1:-build-bench/bin}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vellumor-identify.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
corpus=${2:-$tmp/corpus}

"$here/identify_corpus.sh" "$corpus" >/dev/null

# Of the files of 1 KiB or more (shorter ones can give a second plausible
# candidate by chance) whose size is no whole number of blocks, the smallest,
# one in the middle and the largest: a short last block, whole chunks, and a
# file longer than what is judged.
mapfile -t samples < <(find "$corpus" -path "$corpus/.work" -prune -o -type f -size +1023c -printf '%s %p\n' |
    awk '$1 % 16' | sort -n |
    awk '{ line[NR] = $0 } END { print line[1]; print line[int((NR + 1) / 2)]; print line[NR] }' | cut -d' ' -f2-)
pass='identify check'
for f in "${samples[@]}"; do
    # Every algorithm, as -a names them: selftest's lines after MD5's.
    for algorithm in $("$bin/vellumor-cli" selftest | awk '$1 != "MD5" { print tolower($1) }'); do
        VELLUMOR_BENCH_PASS=$pass "$bin/vellumor-cli" encrypt -q -a "$algorithm" --passphrase-env VELLUMOR_BENCH_PASS \
            "$f" "$tmp/encrypted"
        VELLUMOR_BENCH_PASS=$pass "$bin/vellumor-identify-bench" --encrypt "$algorithm" "$f" >"$tmp/start"
        if ! cmp -s <(head -c 65536 "$tmp/encrypted") "$tmp/start"; then
            echo "identify.sh: the benchmark encrypts $f with $algorithm otherwise than vellumor-cli" >&2
            exit 1
        fi
        named=$(VELLUMOR_BENCH_PASS=$pass "$bin/vellumor-cli" identify --passphrase-env VELLUMOR_BENCH_PASS \
            "$tmp/encrypted") || true
        if [ "$(cut -d: -f2 <<<"$named")" != " $algorithm" ]; then
            echo "identify.sh: vellumor-cli identify on $f encrypted with $algorithm said: $named" >&2
            exit 1
        fi
        rm -f "$tmp/encrypted"
    done
done
echo "Checked against vellumor-cli encrypt and identify: ${samples[*]#"$corpus"/}, with every algorithm."
echo

"$bin/vellumor-identify-bench" "$corpus"
