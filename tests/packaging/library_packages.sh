#!/usr/bin/env bash
# The library's three Debian packages from BUILD (make package): lintian
# finds no error, they install, pkg-config finds the library, the example
# builds against the installed header and runs, the Python module imports
# under Debian's python3 (which the package is for) and round-trips, man 3
# vellumor shows the page, and purging them leaves none of their files.
# Run as root or with sudo, none of them installed.
#   tests/packaging/library_packages.sh [BUILD]
set -euo pipefail
build=${1:-build}
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
debs=("$build/libvellumor1_${version}_${arch}.deb" "$build/libvellumor-dev_${version}_${arch}.deb"
    "$build/python3-vellumor_${version}_all.deb")
packages=(libvellumor1 libvellumor-dev python3-vellumor)
fail() {
    echo "library packages: FAILED: $*" >&2
    exit 1
}
step() { echo "library packages: $*"; }

work=$(mktemp -d)
installed=
cleanup() {
    [ -z "$installed" ] || "${sudo[@]}" dpkg --purge "${packages[@]}" >/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for deb in "${debs[@]}"; do
    [ -f "$deb" ] || fail "$deb is missing (make package)"
    dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$' >>"$work/paths"
done
while read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || echo "$path"
done <"$work/paths" >"$work/new"

step "lintian"
for deb in "${debs[@]}"; do
    lintian --fail-on error --display-info --tag-display-limit 0 "$deb" || fail "lintian reports errors on $deb"
done
dpkg-deb -f "${debs[0]}" Depends | grep -qi qt && fail "libvellumor1 depends on Qt"

step "dpkg -i"
installed=yes
"${sudo[@]}" dpkg -i "${debs[@]}"

step "pkg-config, the example and the Python module"
[ "$(pkg-config --modversion vellumor)" = "$version" ] || fail "pkg-config --modversion vellumor"
# shellcheck disable=SC2046 # the flags are words
cc -std=c99 -Wall -Werror -o "$work/example" /usr/share/doc/libvellumor-dev/examples/encrypt-and-back.c \
    $(pkg-config --cflags --libs vellumor)
seq 1 20000 >"$work/text"
"$work/example" "package pass phrase" "$work/text" "$work/text.vlm" "$work/back"
cmp -s "$work/text" "$work/back" || fail "the example's round trip"
(cd / && /usr/bin/python3 -c '
import sys, vellumor
data = open(sys.argv[1], "rb").read()
assert vellumor.decrypt(vellumor.encrypt(data, "p", "twofish"), "p") == data
assert vellumor.decrypt(open(sys.argv[2], "rb").read(), "package pass phrase") == data
' "$work/text" "$work/text.vlm") || fail "the Python module"
[ "$(man -w 3 vellumor)" = /usr/share/man/man3/vellumor.3.gz ] || fail "man -w 3 vellumor: $(man -w 3 vellumor 2>&1)"

step "dpkg --purge, then none of the $(wc -l <"$work/new") paths they added may be left"
"${sudo[@]}" dpkg --purge "${packages[@]}"
installed=
while read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then
        fail "$path is left after the purge"
    fi
done <"$work/new"
step "all checks passed"
