#ifndef OSTREL_FOUNDATION_PROGRAMSTART_H
#define OSTREL_FOUNDATION_PROGRAMSTART_H

#include <string>
#include <vector>

// The opening of every program, first thing in main: the platform's start
// (platform::startProgram); an allocation failure or any other exception
// that reaches the top ends the run as a fatal error does ("Out of memory.",
// status 255), its temporary files removed and its pipes released; the quiet
// rule read from the arguments; and the banner, unless quiet. Returns the
// arguments behind the program's name.
std::vector<std::string> beginProgram(int argc, char** argv, const std::string& banner);

// A program's banner: its identification and the notice, each on a line.
std::string bannerOf(const char* identification);

#endif
