#!/usr/bin/env bash
# Many files: encrypt-files and decrypt-files on a tree, beside `cp -r` of
# the same tree (the copy limit) and the peers that encrypt many files, all
# in this one run: `ccrypt -r`, gpg (one `--symmetric` per file, since
# GnuPG 2.2 refuses --symmetric with --multifile; `--decrypt-files` for
# decryption), and `openssl enc` per file, both under `find | xargs -P` on
# every processor (AES, and where the run takes DES or CAST-128, openssl's
# own DES or CAST5 as well). Two trees of random files: 10,000 of 4 KiB in 100
# directories (small) and 64 of 16 MiB (large). Prints for each tool and
# direction the fastest of RUNS runs: seconds, MiB/s, files per second and
# the ratio to cp -r's time.
#
#   bench/trees.sh [CLI]        default build-bench/bin/vellumor-cli
#   RUNS=3 TREES="small large" ALGORITHMS="rijndael ice" GPG_FILES=500 bench/trees.sh
#
# GPG_FILES caps the files gpg runs on (its key derivation takes about 0.1 s
# a file): its figures are those of the first GPG_FILES files, per file. The
# trees live in $BENCH_DIR (default /dev/shm, a tmpfs: the disk left out).
# make bench-batch installs the peers (scripts/install-deps).
set -euo pipefail

cli=${1:-build-bench/bin/vellumor-cli}
runs=${RUNS:-3}
trees=${TREES:-small large}
algorithms=${ALGORITHMS:-rijndael}
gpg_files=${GPG_FILES:-500}
jobs=$(nproc)
for tool in "$cli" ccrypt gpg openssl; do
    command -v "$tool" >/dev/null || { echo "trees.sh: $tool is missing (make bench-batch installs it)" >&2; exit 2; }
done
dir=$(mktemp -d "${BENCH_DIR:-/dev/shm}/vellumor-trees.XXXXXX")
export GNUPGHOME=$dir/gnupg
mkdir -m 700 "$GNUPGHOME"
trap 'gpgconf --kill gpg-agent 2>/dev/null || true; rm -rf "$dir"' EXIT
pass='many files benchmark'
printf '%s\n' "$pass" >"$dir/pass"
export VELLUMOR_BENCH_PASS=$pass
# For the commands xargs starts.
BENCH_KEY=$(printf %s "$pass" | md5sum | cut -c1-32)
BENCH_IV=00112233445566778899aabbccddeeff
BENCH_GPG="gpg --batch --yes --quiet --pinentry-mode loopback"
export BENCH_KEY BENCH_IV BENCH_GPG

# Makes $dir/plain: $1 files of $2 KiB of random bytes, at most 100 to a
# directory.
make_tree() {
    local count=$1 kib=$2 per d
    per=$((count < 100 ? count : 100))
    rm -rf "$dir/plain"
    for ((d = 0; d < count / per; ++d)); do
        mkdir -p "$dir/plain/d$d"
        head -c $((per * kib * 1024)) /dev/urandom | split -b "${kib}K" -a 3 -d - "$dir/plain/d$d/f"
    done
}

# Prints the seconds of the fastest of `runs` runs of the command in $2,
# each after the command in $1 (not timed), both through the shell.
best() {
    local fastest='' s e
    for ((i = 0; i < runs; ++i)); do
        eval "$1"
        s=$EPOCHREALTIME
        eval "$2" >/dev/null 2>&1 || { echo "trees.sh: failed: $2" >&2; exit 1; }
        e=$EPOCHREALTIME
        fastest=$(awk -v t="$(awk -v s="$s" -v e="$e" 'BEGIN { print e - s }')" -v b="$fastest" \
            'BEGIN { print (b == "" || t < b) ? t : b }')
    done
    echo "$fastest"
}

# The files of the tree at $1 whose names end (or do not end) in $2, for xargs.
ending() { find "$1" -type f -name "*$2" -print0; }
plain_of() { find "$1" -type f ! -name "*$2" -print0; }

row() { # tool direction seconds files
    awk -v t="$1" -v d="$2" -v s="$3" -v f="$4" -v mib="$mib" -v copy="$copy" -v n="$count" \
        'BEGIN { printf "| %s | %s | %.3f | %.0f | %.0f | %.2f |\n", t, d, s, mib * f / n / s, f / s, (copy * f / n) / s }'
}

# Encrypts a copy of the tree with the tool, times its decryption, and
# checks that it gave the tree back. $1 tool name, $2 the suffix its outputs
# take, $3 the encryption, $4 the decryption (both of the files under $w),
# $5 the files timed.
peer() {
    local name=$1 suffix=$2 enc=$3 dec=$4 files=$5
    w=$dir/work
    rm -rf "$w" && cp -r "$dir/plain" "$w"
    find "$w" -type f | tail -n +$((files + 1)) | xargs -r rm -f
    row "$name" encrypt "$(best "find \"\$w\" -name '*$suffix' -delete" "$enc")" "$files"
    plain_of "$w" "$suffix" | xargs -0 rm -f
    row "$name" decrypt "$(best "plain_of \"\$w\" '$suffix' | xargs -0 rm -f" "$dec")" "$files"
    check "$w" "$suffix" "$files"
}

# The decrypted tree at $1 has $3 files not ending in $2, each the plain
# file of its name.
check() {
    local n
    n=$(cd "$1" && plain_of . "$2" | xargs -0 -n 256 sh -c \
        'for f; do cmp -s "$f" "$0/$f" || { echo "trees.sh: $f differs" >&2; exit 255; }; echo; done' "$dir/plain" | wc -l)
    [ "$n" -eq "$3" ] || { echo "trees.sh: $n files of $3 decrypted" >&2; exit 1; }
}

# openssl enc per file under xargs: $1 the cipher, $2 the key and $3 the iv
# in hex, $4 a provider it needs beside the default one.
openssl_peer() {
    local flags="-$1 -K $2 -iv $3"
    [ -n "${4:-}" ] && flags="$flags -provider $4 -provider default"
    export BENCH_OPENSSL=$flags
    peer "openssl enc $1, xargs -P $jobs" .enc \
        'plain_of "$w" .enc | xargs -0 -P "$jobs" -n "$BENCH_PER" sh -c '\''for f; do openssl enc $BENCH_OPENSSL -in "$f" -out "$f.enc" || exit 255; done'\'' sh' \
        'ending "$w" .enc | xargs -0 -P "$jobs" -n "$BENCH_PER" sh -c '\''for f; do openssl enc -d $BENCH_OPENSSL -in "$f" -out "${f%.enc}" || exit 255; done'\'' sh' \
        "$count"
}

for tree in $trees; do
    case $tree in
    small) count=10000 kib=4 ;;
    large) count=64 kib=16384 ;;
    *) echo "trees.sh: no tree $tree (small or large)" >&2; exit 2 ;;
    esac
    make_tree "$count" "$kib"
    mib=$(awk -v c="$count" -v k="$kib" 'BEGIN { print c * k / 1024 }')
    cap=$count
    # Files to each command xargs starts: four commands to a processor.
    export BENCH_PER=$(((count + 4 * jobs - 1) / (4 * jobs)))
    echo
    echo "$count files of $kib KiB in $(df --output=fstype "$dir" | tail -1), fastest of $runs runs," \
        "$(nproc) processors ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)), load $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "| tool | direction | s | MiB/s | files/s | x cp -r |"
    echo "|---|---|---:|---:|---:|---:|"
    copy=$(best 'rm -rf "$dir/copy"' 'cp -r "$dir/plain" "$dir/copy"')
    rm -rf "$dir/copy"
    row "cp -r" copy "$copy" "$count"

    for a in $algorithms; do
        peer "vellumor-cli $a" .vlm \
            '"$cli" encrypt-files -q -r -a '"$a"' --passphrase-env VELLUMOR_BENCH_PASS "$w"' \
            '"$cli" decrypt-files -q -r -a '"$a"' --accept-noise --passphrase-env VELLUMOR_BENCH_PASS "$w"' "$count"
    done
    openssl_peer aes-128-cbc "$BENCH_KEY" "$BENCH_IV"
    # The same cipher as ours where openssl has it (DES and CAST5 from its
    # legacy provider), so that a cipher is also set against itself.
    case " $algorithms " in *" des "*) openssl_peer des-cbc "${BENCH_KEY:0:16}" "${BENCH_IV:0:16}" legacy ;; esac
    case " $algorithms " in *" cast128 "*) openssl_peer cast5-cbc "$BENCH_KEY" "${BENCH_IV:0:16}" legacy ;; esac

    # ccrypt encrypts and decrypts in place: each run on a fresh copy.
    w=$dir/work
    row "ccrypt -r" encrypt "$(best 'rm -rf "$w"; cp -r "$dir/plain" "$w"' 'ccrypt -e -r -f -q -K "$pass" "$w"')" "$count"
    rm -rf "$dir/sealed" && mv "$w" "$dir/sealed"
    row "ccrypt -r" decrypt "$(best 'rm -rf "$w"; cp -r "$dir/sealed" "$w"' 'ccrypt -d -r -f -q -K "$pass" "$w"')" "$count"
    check "$w" .cpt "$count"
    rm -rf "$dir/sealed"

    # The pass phrase from its file, through the loopback pinentry.
    ((count > gpg_files)) && cap=$gpg_files
    BENCH_PER=$(((cap + 4 * jobs - 1) / (4 * jobs)))
    peer "gpg, xargs -P $jobs" .gpg \
        'plain_of "$w" .gpg | xargs -0 -P "$jobs" -n "$BENCH_PER" sh -c '\''for f; do $BENCH_GPG --passphrase-file "$0" --compress-algo none --cipher-algo AES128 --symmetric -o "$f.gpg" "$f" || exit 255; done'\'' "$dir/pass"' \
        'ending "$w" .gpg | xargs -0 -P "$jobs" -n "$BENCH_PER" sh -c '\''$BENCH_GPG --passphrase-file "$0" --decrypt-files "$@"'\'' "$dir/pass"' "$cap"
    rm -rf "$w"
done
