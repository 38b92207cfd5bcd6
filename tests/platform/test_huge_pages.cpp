// The restart that backs the heap with huge pages must keep what the user set
// for the C library, and must leave a user's own huge page choice alone.
#include "platform/HugePages.h"

#include <gtest/gtest.h>

using namespace quom;

TEST(HugePageHeap, TheRestartAddsTheSettingAndKeepsTheUsersOwn) {
    struct Case {
        const char* user;
        const char* tunables;  // null: no restart
        const char* kept;
    };
    const Case cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1", "-"},
        {"", "glibc.malloc.hugetlb=1", "+"},
        {"glibc.malloc.tcache_count=0", "glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1",
         "+glibc.malloc.tcache_count=0"},
        {"glibc.malloc.hugetlb=0", nullptr, nullptr},
        {"glibc.malloc.check=0:glibc.malloc.hugetlb=2", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto plan = plan_heap_restart(c.user);
        const std::string user = c.user ? c.user : "(none)";
        ASSERT_EQ(plan.has_value(), c.tunables != nullptr) << user;
        if (!plan) continue;
        EXPECT_EQ(plan->tunables, c.tunables) << user;
        EXPECT_EQ(plan->kept, c.kept) << user;
    }
}
