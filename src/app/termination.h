// SIGINT, SIGTERM and SIGHUP end the program as they always do, except during
// a pass through a file: there the signal is held until the pass has stopped
// at its next step and removed its temporary output, and then the program
// ends by that same signal. A signal set to be ignored (nohup) stays ignored.
#pragma once

void InstallTerminationHandlers();

// A pass through a file begins; a termination signal is held from here.
void BeginPass();
// A termination signal came during the pass: stop it.
bool TerminationRequested();
// The pass is over: a held signal now ends the program.
void EndPass();
