/*
 * Builds the single replacement by swapping two adjacent slices of the store.
 */
#include "vcl/TextMove.h"

namespace vcl {

TextMove MoveText(const LineStore& store, qsizetype start, qsizetype length, qsizetype to)
{
    const QString moved = store.Slice(start, length);
    if (to < start)
        return {to, start + length - to, moved + store.Slice(to, start - to), to + length};
    // In "abcde", moving "bc" (start 1, length 2) to 4 replaces 3 units at 1 with "dbc".
    return {start, to - start, store.Slice(start + length, to - start - length) + moved, to};
}

}  // namespace vcl
