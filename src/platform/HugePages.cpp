#include "platform/HugePages.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace quom {

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";
// Set only between the two starts: what the user's settings were.
constexpr const char* kKept = "QUOM_USER_GLIBC_TUNABLES";

void give_back(const char* kept) {
    if (kept[0] == '+')
        setenv(kTunables, kept + 1, 1);
    else
        unsetenv(kTunables);
}

}  // namespace

std::optional<HeapRestart> plan_heap_restart(const char* tunables) {
    if (tunables && std::strstr(tunables, "glibc.malloc.hugetlb")) return std::nullopt;
    if (!tunables) return HeapRestart{kHugePages, "-"};
    return HeapRestart{*tunables ? std::string(tunables) + ":" + kHugePages : kHugePages, std::string("+") + tunables};
}

void start_with_huge_page_heap(char** argv) {
    // Only the C library of Linux has the setting; under the address
    // sanitizer its allocator is not used at all.
#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    if (const char* kept = std::getenv(kKept)) {
        give_back(kept);
        unsetenv(kKept);
        return;
    }
    // Under valgrind the second start would run outside of it.
    if (const char* preload = std::getenv("LD_PRELOAD"); preload && std::strstr(preload, "vgpreload")) return;
    const std::optional<HeapRestart> plan = plan_heap_restart(std::getenv(kTunables));
    if (!plan) return;
    setenv(kKept, plan->kept.c_str(), 1);
    setenv(kTunables, plan->tunables.c_str(), 1);
    execv("/proc/self/exe", argv);
    // Not restarted (no such file, say): go on as started.
    give_back(plan->kept.c_str());
    unsetenv(kKept);
#else
    (void)argv;
#endif
}

}  // namespace quom
