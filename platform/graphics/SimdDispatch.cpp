/*
 * Asks the processor and the environment flag on the first call only; later calls return the
 * stored answer.
 */
#include "platform/graphics/SimdDispatch.h"

#include "platform/base/EnvironmentFlag.h"

namespace gfx {

bool useAvx2() {
#if defined(__x86_64__)
    static const bool use =
        (__builtin_cpu_init(), __builtin_cpu_supports("avx2")) && !base::environmentFlag("TL_SIMD_BASELINE");
    return use;
#else
    return false;
#endif
}

} // namespace gfx
