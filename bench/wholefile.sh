#!/usr/bin/env bash
# Whole-file speed: vellumor-cli beside `openssl enc` on the same file, with
# the same key and initial vector, so that both must write identical bytes.
#
#   bench/wholefile.sh [CLI] [MIB] [RUNS]
#
# CLI is the vellumor-cli to time (default build-bench/bin/vellumor-cli),
# MIB the file size in MiB (default 256, a whole number of blocks, so that
# openssl's -nopad takes it), RUNS the runs per measurement, the fastest
# kept (default 3). The files live in $BENCH_DIR (default /dev/shm, a tmpfs,
# so that the disk is left out). Prints one table row per cipher and
# direction: seconds, ours/openssl speed ratio, peak resident memory.
set -euo pipefail

for tool in /usr/bin/time openssl; do
    command -v "$tool" >/dev/null ||
        { echo "wholefile.sh: $tool is missing (make bench-files installs what it needs)" >&2; exit 2; }
done

cli=${1:-build-bench/bin/vellumor-cli}
mib=${2:-256}
runs=${3:-3}
dir=$(mktemp -d "${BENCH_DIR:-/dev/shm}/vellumor-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT

export VELLUMOR_BENCH_PASS='whole-file benchmark'
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$dir/plain"

# The CLI keys a cipher with the first key-size bits of MD5(pass phrase) and
# uses E(zero block) as the initial vector.
digest=$(printf %s "$VELLUMOR_BENCH_PASS" | md5sum | cut -c1-32)
legacy=(-provider legacy -provider default)

# Prints "wall-seconds cpu-seconds peak-KiB" of the run with the least
# processor time (user and system) of `runs` runs of the command. Processor
# time is the figure compared: on a shared machine the wall time mostly
# measures the neighbours.
measure() {
    local best='' e u s m
    for ((i = 0; i < runs; ++i)); do
        /usr/bin/time -o "$dir/time" -f '%e %U %S %M' "$@" >/dev/null 2>&1
        read -r e u s m <"$dir/time"
        local run
        run=$(awk -v e="$e" -v u="$u" -v s="$s" -v m="$m" 'BEGIN { printf "%.2f %.2f %d", e, u + s, m }')
        if [ -z "$best" ] || awk -v a="$run" -v b="$best" 'BEGIN { split(a, x, " "); split(b, y, " "); exit !(x[2] < y[2]) }'; then
            best=$run
        fi
    done
    echo "$best"
}

echo "$mib MiB in $(df --output=fstype "$dir" | tail -1), fastest of $runs runs; s = processor seconds (user + system), ratio = openssl's / ours"
printf '| cipher | direction | vellumor-cli s | openssl enc s | ratio | vellumor-cli wall s | openssl wall s | vellumor-cli peak RSS MB | openssl peak RSS MB |\n'
printf '|---|---|---:|---:|---:|---:|---:|---:|---:|\n'
# ours, openssl's name, key bytes, block bytes
for row in "des des 8 8" "cast128 cast5 16 8" "rijndael aes-128 16 16"; do
    read -r ours theirs keybytes block <<<"$row"
    key=${digest:0:$((2 * keybytes))}
    iv=$(head -c "$block" /dev/zero | openssl enc "${legacy[@]}" -"$theirs"-ecb -K "$key" -nopad | od -An -tx1 | tr -d ' \n')
    ossl=(openssl enc "${legacy[@]}" -"$theirs"-cbc -K "$key" -iv "$iv" -nopad)
    vlm=(-q -f -a "$ours" --passphrase-env VELLUMOR_BENCH_PASS)

    for direction in encrypt decrypt; do
        if [ "$direction" = encrypt ]; then
            src=$dir/plain
            flag=-e
        else
            src=$dir/cipher-openssl
            flag=-d
        fi
        mine=$(measure "$cli" "$direction" "${vlm[@]}" "$src" "$dir/out-vellumor")
        peer=$(measure "${ossl[@]}" "$flag" -in "$src" -out "$dir/out-openssl")
        if ! cmp -s "$dir/out-vellumor" "$dir/out-openssl"; then
            echo "wholefile: $ours $direction: vellumor-cli and openssl enc differ" >&2
            exit 1
        fi
        [ "$direction" = encrypt ] && mv "$dir/out-openssl" "$dir/cipher-openssl"
        read -r wm tm rm <<<"$mine"
        read -r wp tp rp <<<"$peer"
        awk -v c="$ours" -v d="$direction" -v wm="$wm" -v wp="$wp" -v tm="$tm" -v tp="$tp" -v rm="$rm" -v rp="$rp" 'BEGIN {
            printf "| %s | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.1f | %.1f |\n",
                c, d, tm, tp, (tm > 0 ? tp / tm : 0), wm, wp, rm / 1024, rp / 1024 }'
    done
    cmp -s "$dir/out-vellumor" "$dir/plain" || { echo "wholefile: $ours does not restore the input" >&2; exit 1; }
done
