#!/usr/bin/env bash
# vellumor-cli --help, its manual page and its bash completion name the same
# commands and options, so that none of them drifts from the others.
#   manpage_options_test.sh VELLUMOR-CLI MANPAGE.scd COMPLETION.bash.in
set -euo pipefail
cli=$1 manpage=$2 completion=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

long() { grep -o -E -e '(^|[^[:alnum:]-])--[a-z][a-z0-9-]*' | sed 's/^[^-]*//' | sort -u; }
pairs() { grep -o -E -e '(^|[^[:alnum:]-])-[[:alpha:]], --[a-z][a-z0-9-]*' | sed 's/^[^-]*//' | sort -u; }
commands() { sed -n -E 's/^[[:space:]]*vellumor-cli ([a-z][a-z-]*).*/\1/p' | sort -u; }

"$cli" --help >"$work/help"
# The page without its scdoc markup.
tr -d '*_\\' <"$manpage" >"$work/man"
sed -n '/^# SYNOPSIS/,/^# DESCRIPTION/p' "$work/man" >"$work/synopsis"
# The words of the completion's lists.
sed -n 's/.*local commands="\([^"]*\)".*/\1/p' "$completion" | tr ' ' '\n' | grep . | sort -u >"$work/completion-commands"
sed -n '/local options="/,/"$/p' "$completion" | long >"$work/completion-options"

long <"$work/help" >"$work/help-options"
pairs <"$work/help" >"$work/help-pairs"
sed -n '/^Usage:/,/^$/p' "$work/help" | commands >"$work/help-commands"
long <"$work/man" >"$work/man-options"
pairs <"$work/man" >"$work/man-pairs"
commands <"$work/synopsis" >"$work/man-commands"

failed=0
compare() { # what, where, file, where, file
    if ! cmp -s "$3" "$5"; then
        echo "FAILED: $1 differ; only in $2 (<) or only in $4 (>):" >&2
        diff "$3" "$5" | grep '^[<>]' >&2 || true
        failed=1
    fi
}
compare "long options" "--help" "$work/help-options" "the manual page" "$work/man-options"
compare "short options" "--help" "$work/help-pairs" "the manual page" "$work/man-pairs"
compare "commands" "--help" "$work/help-commands" "the manual page" "$work/man-commands"
compare "long options" "--help" "$work/help-options" "the completion" "$work/completion-options"
compare "commands" "--help" "$work/help-commands" "the completion" "$work/completion-commands"
if [ ! -s "$work/help-options" ] || [ ! -s "$work/help-commands" ]; then
    echo "FAILED: no options or commands found in --help" >&2
    failed=1
fi
exit "$failed"
