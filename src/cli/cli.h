// vellumor-cli: the file job and the text encryption for scripts and servers.
#pragma once

// Runs one command line (argv[0] is the program) and returns the exit status;
// messages go to standard error, results to standard output.
int RunCli(int argc, char** argv);
