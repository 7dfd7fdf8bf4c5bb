#!/usr/bin/env bash
# encrypt-files on every core against one file after another (-j 1): 64
# files of 8 MiB (by default) in a scratch directory, each way ROUNDS times.
# Prints the wall times, their ratio and the peak resident memory of each
# run, then the same for 4x as many files of 1 MiB, to show that memory does
# not grow with their count.
#
#   bench/batch.sh [path/to/vellumor-cli]     default build/bin/vellumor-cli
#   FILES=64 MIB=8 ROUNDS=3 ALGORITHM=ice bench/batch.sh
set -euo pipefail

cli=${1:-build/bin/vellumor-cli}
files=${FILES:-64}
mib=${MIB:-8}
rounds=${ROUNDS:-3}
algorithm=${ALGORITHM:-ice}
[ -x "$cli" ] || { echo "batch.sh: no $cli; build first (make build)" >&2; exit 2; }
[ -x /usr/bin/time ] || scripts/install-deps time

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf 'bench pass phrase\n' > "$scratch/pass"

# Makes $1 files of $2 MiB of random bytes in $scratch/data.
make_files() {
    rm -rf "$scratch/data"
    mkdir "$scratch/data"
    head -c $(($2 * 1024 * 1024)) /dev/urandom > "$scratch/one"
    for i in $(seq 1 "$1"); do
        cp "$scratch/one" "$scratch/data/f$i"
    done
}

# One run with the given -j; prints "seconds peak-KiB".
run() {
    rm -f "$scratch"/data/*.vlm
    sync
    /usr/bin/time -f '%e %M' -o "$scratch/time" \
        "$cli" encrypt-files -q -a "$algorithm" --passphrase-file "$scratch/pass" -j "$1" "$scratch"/data/f*
    cat "$scratch/time"
}

calc() { awk "BEGIN { printf \"%.2f\", $1 }"; }

report() {
    local count=$1 size=$2 serial_sum=0 parallel_sum=0
    make_files "$count" "$size"
    echo "$count files of $size MiB, $algorithm, $(nproc) processors, $rounds rounds:"
    for r in $(seq 1 "$rounds"); do
        read -r s s_rss < <(run 1)
        read -r p p_rss < <(run "$(nproc)")
        printf '  round %d: -j 1 %6.2f s (%d KiB peak)   -j %d %6.2f s (%d KiB peak)   ratio %.2f\n' \
            "$r" "$s" "$s_rss" "$(nproc)" "$p" "$p_rss" "$(calc "$p / $s")"
        serial_sum=$(calc "$serial_sum + $s")
        parallel_sum=$(calc "$parallel_sum + $p")
    done
    printf '  total ratio %.2f (goal: at most 0.60)\n' "$(calc "$parallel_sum / $serial_sum")"
}

report "$files" "$mib"
report $((files * 4)) 1
