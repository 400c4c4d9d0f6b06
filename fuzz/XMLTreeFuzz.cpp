// Any bytes through the layer's own tree and through libxml2's tree of the same parse: both
// refuse them with the same message, or both give the same walk and the same saved bytes.
#include <cstddef>
#include <cstdint>

#include "tests/xmlnode/TreeComparison.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (tree_comparison::Difference({reinterpret_cast<const char*>(data), size}))
        __builtin_trap();
    return 0;
}
