#include "vcl/TextMove.h"

namespace vcl {

TextMove MoveText(const LineStore& store, qsizetype start, qsizetype length, qsizetype to)
{
    const QString moved = store.Slice(start, length);
    if (to < start) {
        const QString passed = store.Slice(to, start - to);
        return {{to, passed + moved, moved + passed}, to + length};
    }
    const QString passed = store.Slice(start + length, to - start - length);
    return {{start, moved + passed, passed + moved}, to};
}

}  // namespace vcl
