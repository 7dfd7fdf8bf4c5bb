#!/bin/sh
# libvellumor-1.dll exports exactly what vellumor.def names.
#   exports_windows_test.sh DLL DEF OBJDUMP
set -eu
dll=$1 def=$2 objdump=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk 'NF >= 2 && !/Table/ { print $NF }' |
    sort >"$work/exported"
sed -n 's/^ *\(vlm_[a-z0-9_]*\)$/\1/p' "$def" | sort >"$work/def"
[ -s "$work/def" ] || { echo "no functions found in $def"; exit 1; }
diff -u "$work/def" "$work/exported"
