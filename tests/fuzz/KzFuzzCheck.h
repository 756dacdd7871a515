#pragma once
// The fuzz targets' assertion: a property that does not hold ends the run at once (abort), so
// libFuzzer and the corpus replay both report the input that broke it, in every build type.

#include <cstdlib>

namespace kzfuzz {

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace kzfuzz
