#!/usr/bin/env bash
# The pass's thread count: every cipher, both ways, one file in tmpfs, with
# the default count and each fixed --threads of $COUNTS (default
# "1 2 4 8 12 all", "all" being one per processor the process may use),
# beside cat (the copy limit), all in this one run. Encryption is one chain
# whatever the count, so it runs only the counts of $ENCRYPT_COUNTS (default
# "1 2": one thread, and the chain with the reading and writing beside it). Prints the fastest of
# RUNS runs of each as seconds, its ratio to cat's time and to the best fixed
# count's, and the peak resident memory of that run.
#
#   bench/threads.sh [CLI] [MIB] [RUNS]      default build-bench/bin/vellumor-cli 1024 3
#   CIPHERS="ice rijndael" COUNTS="1 8" taskset -c 0,1 bench/threads.sh
set -euo pipefail

cli=${1:-build-bench/bin/vellumor-cli}
mib=${2:-1024}
runs=${3:-3}
ciphers=${CIPHERS:-ice des cast128 cast256 rijndael twofish}
all=$(nproc)
counts=${COUNTS:-1 2 4 8 12 all}
counts=${counts//all/$all}
encrypt_counts=${ENCRYPT_COUNTS:-1 2}
[ -x "$cli" ] || { echo "threads.sh: no $cli; build first (make bench-threads)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "threads.sh: /usr/bin/time is missing (scripts/install-deps time)" >&2; exit 2; }
dir=$(mktemp -d "${BENCH_DIR:-/dev/shm}/vellumor-threads.XXXXXX")
trap 'rm -rf "$dir"' EXIT
export VELLUMOR_BENCH_PASS='thread count benchmark'
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$dir/plain"

# Prints "seconds peak-KiB" of the fastest of `runs` runs; the command's
# last argument is its output, removed before each run so that no run pays
# for freeing the one before.
measure() {
    local best='' s e m
    for ((i = 0; i < runs; ++i)); do
        rm -f "${@: -1}"
        s=$EPOCHREALTIME
        /usr/bin/time -o "$dir/time" -f '%M' "$@" >/dev/null 2>&1
        e=$EPOCHREALTIME
        m=$(cat "$dir/time")
        best=$(awk -v s="$s" -v e="$e" -v m="$m" -v b="$best" \
            'BEGIN { t = e - s; split(b, y, " "); if (b == "" || t < y[1]) printf "%.3f %d", t, m; else print b }')
    done
    echo "$best"
}

# Every count must write the same bytes: the first encryption's, and the
# input again when decrypting.
same() {
    if [ "$2" = decrypt ]; then
        cmp -s "$dir/out" "$dir/plain" || { echo "threads.sh: $1 --threads $3 does not restore the input" >&2; exit 1; }
    elif [ -e "$dir/cipher" ]; then
        cmp -s "$dir/out" "$dir/cipher" || { echo "threads.sh: $1 --threads $3 encrypts otherwise" >&2; exit 1; }
    else
        cp "$dir/out" "$dir/cipher"
    fi
}

read -r copy _ < <(measure sh -c 'exec cat "$1" >"$2"' cat "$dir/plain" "$dir/copy")
rm -f "$dir/copy"
echo "$mib MiB in $(df --output=fstype "$dir" | tail -1), fastest of $runs runs, $(nproc) processors" \
    "($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)), load $(cut -d' ' -f1-3 /proc/loadavg); cat: $copy s"
printf '| cipher | direction |'
for t in $counts; do printf ' %s |' "$t"; done
printf ' default | default x best | decrypt x cat | peak RSS MB (%s / default) |\n' "${counts##* }"
printf '|---|---|'
for _ in $counts default; do printf -- '---:|'; done
printf -- '---:|---:|---:|\n'
for c in $ciphers; do
    rm -f "$dir/cipher"
    for direction in encrypt decrypt; do
        src=$dir/plain extra=()
        [ "$direction" = decrypt ] && src=$dir/cipher extra=(--accept-noise)
        vlm=("$cli" "$direction" -q -f -a "$c" --passphrase-env VELLUMOR_BENCH_PASS "${extra[@]}")
        row="| $c | $direction |" best='' top_rss=0 these=$counts
        [ "$direction" = encrypt ] && these=$encrypt_counts
        for t in $counts; do
            if [[ " $these " != *" $t "* ]]; then
                row+=" - |"
                continue
            fi
            read -r s rss < <(measure "${vlm[@]}" --threads "$t" "$src" "$dir/out")
            same "$c" "$direction" "$t"
            row+=" $s |" top_rss=$rss
            best=$(awk -v a="$s" -v b="$best" 'BEGIN { print (b == "" || a < b) ? a : b }')
        done
        read -r s rss < <(measure "${vlm[@]}" "$src" "$dir/out")
        same "$c" "$direction" default
        awk -v row="$row" -v s="$s" -v b="$best" -v k="$copy" -v d="$direction" -v r1="$top_rss" -v r2="$rss" \
            'BEGIN { printf "%s %s | %.2f | %s | %.1f / %.1f |\n", row, s, s / b,
                     d == "decrypt" ? sprintf("%.2f", k / s) : "-", r1 / 1024, r2 / 1024 }'
    done
done
