// The process as a holder of secrets.
#pragma once

// Keeps the process's memory, which holds pass phrases and keys, out of core
// dumps and away from other processes of the same user (debuggers, /proc):
// a crash or a Ctrl-\ at the prompt then leaves no copy on the disk. Where
// the system has no such switch (Windows: its error reports are configured
// for the whole system), it does nothing.
void ProtectProcessMemory() noexcept;
