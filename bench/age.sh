#!/usr/bin/env bash
# export-age against its two halves measured alone: our decryption on the
# default threads (vellumor-cli decrypt) and ChaCha20-Poly1305 over 64 KiB
# chunks on one thread (vellumor-age-bench), each paired run for run with
# the export by farm-bench, on the same file in a tmpfs. scrypt's fixed cost
# is taken out by --work-factor 10 (about a millisecond).
#
#   bench/age.sh [BINDIR] [MIB] [RUNS]
#
# BINDIR holds vellumor-cli and vellumor-age-bench (default build-bench/bin),
# MIB the file size (default 256), RUNS the pairs per comparison (default 5).
# Prints one row per cipher: each rate from the medians, and the export's
# rate over the slower half's (the goal: at least 0.8).
set -euo pipefail
command -v farm-bench >/dev/null || { echo "age.sh: farm-bench is missing" >&2; exit 2; }

bin=${1:-build-bench/bin}
mib=${2:-256}
runs=${3:-5}
dir=$(mktemp -d "${BENCH_DIR:-/dev/shm}/vellumor-age-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
export P='age benchmark' A='age benchmark, new'
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$dir/plain"

# "A-median B-median A/B-median" of the wall times of paired runs.
paired() {
    farm-bench -n "$runs" --timeout 3000 --vs "$2" -- sh -c "$1" | awk '
        $1 == "A" && $2 == "wall" { a = $5 } $1 == "B" && $2 == "wall" { b = $5 } $1 == "A/B" && $2 == "wall" { r = $4 }
        END { print a, b, r }'
}

echo "$mib MiB, $(nproc) processors (shared with other builds); wall-time medians of $runs paired runs"
echo "| cipher | export MB/s | decrypt MB/s | ChaCha20-Poly1305 MB/s | export / slower half |"
echo "|---|---:|---:|---:|---:|"
for cipher in $("$bin/vellumor-cli" selftest | awk '$1 != "MD5" { print tolower($1) }'); do
    "$bin/vellumor-cli" encrypt -q -f -a "$cipher" --passphrase-env P "$dir/plain" "$dir/in.vlm"
    export_cmd="$bin/vellumor-cli export-age -q -f -a $cipher --accept-noise --work-factor 10 --passphrase-env P --age-passphrase-env A $dir/in.vlm $dir/out.age"
    read -r te td rd < <(paired "$export_cmd" "$bin/vellumor-cli decrypt -q -f -a $cipher --accept-noise --passphrase-env P $dir/in.vlm $dir/out")
    read -r _ ts rs < <(paired "$export_cmd" "$bin/vellumor-age-bench $mib")
    awk -v m="$mib" -v c="$cipher" -v te="$te" -v td="$td" -v ts="$ts" -v rd="$rd" -v rs="$rs" 'BEGIN {
        mb = m * 1.048576
        # The paired ratios, not the medians of separate runs, give the goal.
        slower = rd > rs ? rs : rd
        printf "| %s | %.0f | %.0f | %.0f | %.2f |\n", c, mb / te, mb / td, mb / ts, 1 / slower }'
done
