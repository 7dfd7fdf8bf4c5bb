#!/usr/bin/env bash
# The Python module's speed against vellumor-cli's, per cipher, in paired
# runs (farm-bench: A and B in turn, medians): decrypt_file on one thread and
# on the default count beside the CLI's decrypt with the same, and decrypt()
# of bytes in memory (the file read and the result kept) beside the CLI on
# one thread. Whole processes are timed, start-up included on both sides.
#
#   bench/python.sh BUILD [MIB] [RUNS]
#
# BUILD holds bin/vellumor-cli and src/lib/libvellumor.so.1; MIB the file
# size (default 256), RUNS the pairs per figure (default 5). The files live
# in $BENCH_DIR (default /dev/shm). Prints a table row per cipher and way:
# MiB/s of the module and of the CLI, and the module's share.
set -euo pipefail
build=$(cd "${1:?BUILD}" && pwd)
mib=${2:-256}
runs=${3:-5}
cli=$build/bin/vellumor-cli
export VELLUMOR_LIBRARY=$build/src/lib/libvellumor.so.1
export PYTHONPATH=$(cd "$(dirname "$0")/../src/lib/python" && pwd)
dir=$(mktemp -d "${BENCH_DIR:-/dev/shm}/vellumor-pybench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
# The interpreter itself, not a shim in front of it (pyenv's costs 70 ms a start).
py=$(python3 -c 'import sys; print(sys.executable)')
echo 'python benchmark pass phrase' >"$dir/pass"
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$dir/plain"
bytes=$((mib * 1024 * 1024))

# "A-wall B-wall" medians of a paired farm-bench run.
paired() {
    farm-bench -n "$runs" --timeout 900 --vs "$1" -- "${@:2}" |
        awk '$1 == "A" && $2 == "wall" { a = $4 } $1 == "B" && $2 == "wall" { b = $4 } END { print a, b }'
}
row() {
    read -r a b
    awk -v n="$bytes" -v a="$a" -v b="$b" -v what="$1" \
        'BEGIN { printf "| %-28s | %8.0f | %8.0f | %5.1f %% |\n", what, n / a / 1048576, n / b / 1048576, 100 * b / a }'
}

echo "vellumor-cli and the Python module, $mib MiB in $(dirname "$dir"), nproc $(nproc), $runs pairs per row"
echo "| cipher, way                  | module MiB/s | CLI MiB/s | module/CLI |"
echo "|------------------------------|--------:|--------:|-------:|"
for algorithm in $(VELLUMOR_LIBRARY=$VELLUMOR_LIBRARY "$py" -c 'import vellumor; print(*vellumor.algorithms())'); do
    "$cli" encrypt -q --force -a "$algorithm" --passphrase-file "$dir/pass" "$dir/plain" "$dir/enc"
    for threads in 1 0; do
        label=$([ "$threads" = 0 ] && echo default || echo 1)
        paired "$cli decrypt -q --force --accept-noise -a $algorithm --passphrase-file $dir/pass $([ "$threads" = 0 ] || echo --threads 1) $dir/enc $dir/cli-out" \
            "$py" -c "import vellumor; vellumor.decrypt_file('$dir/enc', '$dir/py-out', b'python benchmark pass phrase', '$algorithm', replace=True, accept_noise=True, threads=$threads)" |
            row "$algorithm, decrypt_file, $label thread$([ "$threads" = 1 ] || echo s)"
    done
    paired "$cli decrypt -q --force --accept-noise -a $algorithm --passphrase-file $dir/pass --threads 1 $dir/enc $dir/cli-out" \
        "$py" -c "import vellumor; d = open('$dir/enc', 'rb').read(); p = vellumor.decrypt(d, b'python benchmark pass phrase', '$algorithm', accept_noise=True)" |
        row "$algorithm, decrypt() in memory"
done
echo "libvellumor.so.1: $(stat -c %s "$(readlink -f "$VELLUMOR_LIBRARY")") bytes as built, $(strip -o "$dir/stripped" "$VELLUMOR_LIBRARY" && stat -c %s "$dir/stripped") stripped"
