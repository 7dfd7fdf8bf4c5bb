#!/bin/sh
# libvellumor exports exactly the functions vellumor.h declares, each at
# the interface's version, the Windows .def and the Debian symbols file
# name the same, and the manual page describes each.
#   exports_test.sh LIBRARY HEADER DEF SYMBOLS MANPAGE
set -eu
lib=$1 header=$2 def=$3 symbols=$4 manpage=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed -n 's/^VLM_API [^(]*[ *]\(vlm_[a-z0-9_]*\)(.*/\1/p' "$header" | sort >"$work/header"
nm -D --defined-only "$lib" | awk '$2 != "A" { print $3 }' | sort >"$work/exported"
sed -n 's/^ *\(vlm_[a-z0-9_]*\)$/\1/p' "$def" | sort >"$work/def"
[ -s "$work/header" ] || { echo "no functions found in $header"; exit 1; }
sed 's/$/@@VELLUMOR_1/' "$work/header" | diff -u - "$work/exported"
diff -u "$work/header" "$work/def"
sed -n 's/^ \(vlm_[a-z0-9_]*\)@VELLUMOR_1 .*/\1/p' "$symbols" | diff -u "$work/header" -
while read -r name; do
    grep -qE "[ *]$name\(" "$manpage" || { echo "$manpage lacks $name"; exit 1; }
done <"$work/header"
