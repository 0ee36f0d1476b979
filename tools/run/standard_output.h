// Standard output whose failed writes are told, with their reason.
//
// Every command of assay-host prints its product or its summary on
// standard output; on a full disk or /dev/full that text is lost, and C's
// stdout keeps only a flag for it, not the reason. So the runner's main
// puts stdout on a stream of its own over descriptor 1 that keeps the
// reason of the first failed write, and asks it before exiting.
#pragma once

#include <cstdio>

namespace hostsim {

// Puts stdout on a stream over descriptor 1 that remembers why its first
// write failed (line-buffered on a terminal, else fully buffered). Called
// first in main, before anything is printed; the stream lives until exit.
void guard_standard_output();

// Flushes stdout and closes descriptor 1 (some file systems tell a failed
// write only then). When a write of standard output failed it prints
// "assay-host: standard output: REASON" on `err` and returns 1 in place of
// the status 0 (another status stays); otherwise it returns `status`.
// Nothing may be printed on standard output after it.
int finish_standard_output(int status, std::FILE* err);

}  // namespace hostsim
