#pragma once

#include <optional>
#include <string>

namespace quom {

// Opening a large map allocates hundreds of megabytes in small pieces, and on
// first touch every page of it costs a fault. Backed by huge pages that memory
// costs a fraction (a map of 60,000 flows opens in about three quarters of
// the time). The C library reads this setting only when a program starts, so
// main() calls this first: it starts the program once more with the setting,
// and in the second start hands the user's own settings back to the
// environment, so that programs started from here do not inherit ours.
// Returns when no restart happened (already restarted, the user chose the
// setting, under valgrind, or the system cannot restart). To start once,
// set GLIBC_TUNABLES=glibc.malloc.hugetlb=0.
void start_with_huge_page_heap(char** argv);

// The environment for the restart, from the library settings the user has
// (null: none): empty when the user set the huge page choice themselves.
struct HeapRestart {
    std::string tunables;  // the library settings for the second start
    std::string kept;      // what to give back then: "-" none, else "+" and the user's text
};
std::optional<HeapRestart> plan_heap_restart(const char* tunables);

}  // namespace quom
