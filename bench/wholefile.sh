#!/usr/bin/env bash
# Whole-file speed: vellumor-cli beside `cat` (the copy limit: reading and
# writing the same bytes, no cipher) and `openssl enc` on the same file, with
# the same key and initial vector, so that both must write identical bytes.
#
#   bench/wholefile.sh [CLI] [MIB] [RUNS]
#
# CLI is the vellumor-cli to time (default build-bench/bin/vellumor-cli),
# MIB the file size in MiB (default 256, a whole number of blocks, so that
# openssl's -nopad takes it), RUNS the runs per measurement, the fastest
# kept (default 3). The files live in $BENCH_DIR (default /dev/shm, a tmpfs,
# so that the disk is left out). $THREADS lists the --threads values to time
# (default "1 2"; "default" runs without the option, as a build that lacks it
# must). Prints one table row per cipher, direction and thread count: the
# speed from the wall time, its ratio to cat's and to openssl's (all from
# this one run), processor seconds and peak resident memory.
set -euo pipefail

for tool in /usr/bin/time openssl; do
    command -v "$tool" >/dev/null ||
        { echo "wholefile.sh: $tool is missing (make bench-files installs what it needs)" >&2; exit 2; }
done

cli=${1:-build-bench/bin/vellumor-cli}
mib=${2:-256}
runs=${3:-3}
threads=${THREADS:-1 2}
dir=$(mktemp -d "${BENCH_DIR:-/dev/shm}/vellumor-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT

export VELLUMOR_BENCH_PASS='whole-file benchmark'
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$dir/plain"

# The CLI keys a cipher with the first key-size bits of MD5(pass phrase) and
# uses E(zero block) as the initial vector.
digest=$(printf %s "$VELLUMOR_BENCH_PASS" | md5sum | cut -c1-32)
legacy=(-provider legacy -provider default)

# Prints "MiB/s cpu-seconds peak-KiB" of the fastest of `runs` runs of the
# command (wall time: what overlapping work on several processors gains),
# with that run's processor time (user and system) and peak memory. On a
# shared machine the neighbours slow some runs: the fastest is the least
# disturbed. The command's last argument is its output, removed before each
# run: freeing the pages of a file that a run replaces is the kernel's work
# once the new one has its name (55 to 70 ms for 384 MiB in tmpfs), which
# every tool would pay alike.
measure() {
    local best='' s e u sy m
    for ((i = 0; i < runs; ++i)); do
        rm -f "${@: -1}"
        s=$EPOCHREALTIME
        /usr/bin/time -o "$dir/time" -f '%U %S %M' "$@" >/dev/null 2>&1
        e=$EPOCHREALTIME
        read -r u sy m <"$dir/time"
        local run
        run=$(awk -v s="$s" -v e="$e" -v u="$u" -v sy="$sy" -v m="$m" -v mib="$mib" \
            'BEGIN { printf "%.0f %.2f %d", mib / (e - s), u + sy, m }')
        if [ -z "$best" ] || awk -v a="$run" -v b="$best" 'BEGIN { split(a, x, " "); split(b, y, " "); exit !(x[1] > y[1]) }'; then
            best=$run
        fi
    done
    echo "$best"
}

read -r copy _ _ < <(measure sh -c 'exec cat "$1" >"$2"' cat "$dir/plain" "$dir/copy")
rm -f "$dir/copy"
echo "$mib MiB in $(df --output=fstype "$dir" | tail -1), fastest of $runs runs, $(nproc) processors; cat: $copy MiB/s"
printf '| cipher | direction | threads | vellumor-cli MiB/s | x cat | openssl MiB/s | x openssl | vellumor-cli cpu s | vellumor-cli peak RSS MB |\n'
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
            noise=()
        else
            src=$dir/cipher-openssl
            flag=-d
            noise=(--accept-noise) # the plain text is random bytes
        fi
        read -r peer _ _ < <(measure "${ossl[@]}" "$flag" -in "$src" -out "$dir/out-openssl")
        for t in $threads; do
            option=()
            [ "$t" = default ] || option=(--threads "$t")
            read -r speed cpu peak < <(measure "$cli" "$direction" "${vlm[@]}" "${noise[@]}" "${option[@]}" "$src" "$dir/out-vellumor")
            if ! cmp -s "$dir/out-vellumor" "$dir/out-openssl"; then
                echo "wholefile: $ours $direction: vellumor-cli and openssl enc differ" >&2
                exit 1
            fi
            awk -v c="$ours" -v d="$direction" -v t="$t" -v v="$speed" -v k="$copy" -v o="$peer" -v cpu="$cpu" \
                -v m="$peak" 'BEGIN {
                printf "| %s | %s | %s | %d | %.2f | %d | %.2f | %.2f | %.1f |\n",
                    c, d, t, v, v / k, o, v / o, cpu, m / 1024 }'
        done
        [ "$direction" = encrypt ] && mv "$dir/out-openssl" "$dir/cipher-openssl"
    done
    cmp -s "$dir/out-vellumor" "$dir/plain" || { echo "wholefile: $ours does not restore the input" >&2; exit 1; }
done
