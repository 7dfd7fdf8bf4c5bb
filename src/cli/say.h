// What the tool tells its user: every message goes through here, so that a
// file name cannot drive the terminal it is shown on.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The text with what is not printable UTF-8 (control characters, C1
// controls, bytes that are not UTF-8) written as \xNN.
std::string Printable(std::string_view text);

// "vellumor-cli: TEXT" and a line end on standard error.
void Say(const std::string& text);
// The text and a line end on standard output.
void SayOut(const std::string& text);
