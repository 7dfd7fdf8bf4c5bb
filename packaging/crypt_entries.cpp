// Build tool: writes the file managers' "Crypt" entries below DIR, as the
// desktop program writes them below $XDG_DATA_HOME at start-up, for the
// package to install them for every user.
//   vlm_crypt_entries DIR PROGRAM
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "desktop/shellverb.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: vlm_crypt_entries DIR PROGRAM\n", stderr);
        return 2;
    }
    try {
        setenv("XDG_DATA_HOME", argv[1], 1);
        RegisterExplorerVerb(argv[2]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vlm_crypt_entries: %s: %s\n", argv[1], e.what());
        return 1;
    }
}
