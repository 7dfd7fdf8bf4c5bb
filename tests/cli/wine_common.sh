# What the Windows CLI tests share, sourced with their arguments
# (WINE VELLUMOR-CLI.EXE NATIVE-VELLUMOR-CLI): a scratch folder to work in,
# removed at the end, and the count of failures.
wine=$1 exe=$2 native=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# interrupt_once_running PID FOLDER COUNT: once FOLDER holds COUNT hidden
# temporary files of the run PID (30 s at most), sends it SIGINT, which Wine
# turns into the console's Ctrl+C event, and waits for it to end; sets
# `code` to its exit status.
interrupt_once_running() {
    interrupted_pid=$1 interrupted_folder=$2 interrupted_count=$3
    for _ in $(seq 300); do
        if [ "$(ls -a "$interrupted_folder" | grep -c '\.vellumor-')" -eq "$interrupted_count" ]; then
            kill -INT "$interrupted_pid"
            break
        fi
        sleep 0.1
    done
    set +e
    wait "$interrupted_pid"
    code=$?
    set -e
}

# ends NAME: the test's end, passed when nothing failed.
ends() {
    [ "$failures" -eq 0 ] && echo "$1: all passed"
    exit "$failures"
}
