// Build tool: writes the file managers' entries that the package installs
// for every user below DATADIR (PREFIX/share), each starting PROGRAM, from
// the same code that writes a user's own.
//   vlm_system_entries DATADIR PROGRAM
#include <cstdio>
#include <exception>

#include "desktop/fileentries.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: vlm_system_entries DATADIR PROGRAM\n", stderr);
        return 2;
    }
    try {
        desktop::WriteSystemEntries(argv[1], argv[2]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vlm_system_entries: %s: %s\n", argv[1], e.what());
        return 1;
    }
}
