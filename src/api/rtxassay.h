// The library's public C++ API: what the tools and the Python binding use
// of the module. One include gives all of it:
//
//   result.h     Result<T> and Status: every call returns one, none throws
//   case_data.h  a case's host data, configuration and crudes, read by the
//                module's own readers (read_host, read_case)
//   blend.h      the blend of given flows, per component and whole crude
//                (summarize), blending indices, API gravity
//
// The readers' findings (file, line, column of every line a reader skips
// or misreads) reach a caller through rtx::ReadObserver, passed to
// read_case; rtx::assay_columns (common/assay_columns.h, through
// case_data.h) says where the readers take each field of an assay line.
// No call keeps state between calls or changes the process's working
// folder; calls for different cases may run in different threads at the
// same time. A read_case reads the assay files of a large case in several
// threads of its own and gives what one thread gives; an observer that
// is a ForkingObserver (case_data.h) is forked for each entry's file and
// joined in entry order, any other hears a one-thread read.
#pragma once

#include "api/blend.h"
#include "api/case_data.h"
#include "api/result.h"
