# Sourced by the Windows CLI tests.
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
