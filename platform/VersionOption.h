// "--version", answered alike by every program of the project: the
// program's name and the project's version on standard output. Checked
// before anything else starts (no window system, no data folders needed).
#pragma once

#include <cstdio>
#include <cstring>

#ifndef VANTREL_VERSION
#error "link the program with vantrel_version, which compiles the project's version in"
#endif

// True, after printing "<program> <version>", when the only argument is
// --version.
inline bool answerVersionOption(int argc, char** argv, const char* program) {
    if (argc != 2 || std::strcmp(argv[1], "--version") != 0)
        return false;
    std::printf("%s %s\n", program, VANTREL_VERSION);
    std::fflush(stdout);
    return true;
}
