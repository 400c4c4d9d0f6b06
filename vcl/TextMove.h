#pragma once

#include <QString>

#include "vcl/LineStore.h"

namespace vcl {

// The one replacement that moves the length units at start to the position to, which lies
// outside them: the text between the two places gives way to the same text in its new order,
// so that a move is one step to undo.
struct TextMove {
    qsizetype position;
    qsizetype length;  // replaced there
    QString text;  // in their place
    qsizetype movedEnd;  // where the moved units end afterwards
};
TextMove MoveText(const LineStore& store, qsizetype start, qsizetype length, qsizetype to);

}  // namespace vcl
