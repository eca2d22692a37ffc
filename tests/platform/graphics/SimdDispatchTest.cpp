#include "platform/graphics/SimdDispatch.h"
#include "platform/base/EnvironmentFlag.h"

#include <gtest/gtest.h>

// The sse2.* tests are only worth their time if the switch really holds the loops to SSE2.
TEST(GraphicsSimdDispatch, TheBaselineSwitchHoldsTheLoopsToSse2) {
    if (base::environmentFlag("TL_SIMD_BASELINE")) {
        EXPECT_FALSE(gfx::useAvx2());
    } else {
#if defined(__x86_64__)
        EXPECT_EQ(gfx::useAvx2(), bool(__builtin_cpu_supports("avx2")));
#endif
    }
}
