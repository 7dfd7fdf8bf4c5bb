#!/usr/bin/env bash
# vellumor-cli recover beside its limit, in one run: for each algorithm the
# command on COUNT candidates that miss (x0000000 and on, from a pattern)
# paired with vellumor-recover-bench doing only MD5 and the key schedule
# for the same candidates on as many threads (farm-bench --vs: the ratio
# A/B is the command's time over the limit's); then the command on one
# processor paired with it on all of them, for the scaling (on the same
# COUNT: with fewer, the few milliseconds that start and end the process
# weigh on the fast ciphers' 15-thread time).
#
#   bench/recover.sh [BINDIR] [COUNT]
#
# BINDIR holds vellumor-cli and vellumor-recover-bench (default
# build-bench/bin); COUNT defaults to 10^7.
set -euo pipefail

bin=${1:-build-bench/bin}
count=${2:-10000000}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vellumor-recover.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

pattern() { printf 'x{0000000..%07d}\n' $(($1 - 1)) >"$tmp/pattern$1"; }
pattern "$count"
head -c 100000 /dev/urandom | base64 >"$tmp/plain"
printf 'not among them\n' >"$tmp/pass"
echo "$(date -u '+%F %T') UTC, $(nproc) processors, $(uname -m); a shared machine: other developers' builds may run meanwhile"

for algorithm in $("$bin/vellumor-cli" selftest | awk '$1 != "MD5" { print tolower($1) }'); do
    file=$tmp/$algorithm.vlm
    "$bin/vellumor-cli" encrypt -q -a "$algorithm" --passphrase-file "$tmp/pass" "$tmp/plain" "$file"
    "$bin/vellumor-recover-bench" -a "$algorithm" --threads 1 $((count / 10))
    "$bin/vellumor-recover-bench" -a "$algorithm" "$count"
    echo "== $algorithm: recover (A) against the limit (B), $count candidates"
    farm-bench -n 5 --timeout 900 --vs "$bin/vellumor-recover-bench -a $algorithm $count" -- \
        "$bin/vellumor-cli" recover -q -a "$algorithm" --pattern "$tmp/pattern$count" "$file"
    echo "== $algorithm: recover on every processor (A) against one (B), $count candidates"
    farm-bench -n 3 --timeout 900 --vs "taskset -c 0 $bin/vellumor-cli recover -q -a $algorithm --pattern $tmp/pattern$count $file" -- \
        "$bin/vellumor-cli" recover -q -a "$algorithm" --pattern "$tmp/pattern$count" "$file"
done
