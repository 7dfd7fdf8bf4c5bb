// An interrupt (SIGINT, SIGTERM, SIGHUP) ends the program as it always does,
// except during a pass through a file: there it is held until the pass has
// stopped at its next step and removed its temporary output, and then the
// program ends by it; a second one ends it at once, the temporary output
// removed. A signal set to be ignored (nohup) stays ignored, and a write
// past the file size limit fails like any other rather than ending it.
#pragma once

void InstallTerminationHandlers();

// A pass through a file begins; a termination signal is held from here.
void BeginPass();
// A termination signal came during the pass: stop it.
bool TerminationRequested();
// The pass is over: a held signal now ends the program.
void EndPass();
