// Which way a run goes: the window's two commands, the command-line tool's
// file and text commands.
#pragma once

enum class TFileJobDirection { Encrypt, Decrypt };
