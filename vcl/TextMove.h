#pragma once

#include "vcl/ChangeHistory.h"
#include "vcl/LineStore.h"

namespace vcl {

// The one edit that moves length units at start to the position to, which lies outside them:
// the text between the two places replaced by the same text in its new order, so that a move
// is one step to undo.
struct TextMove {
    TextChange edit;
    qsizetype movedEnd;  // where the moved text ends after the edit
};
TextMove MoveText(const LineStore& store, qsizetype start, qsizetype length, qsizetype to);

}  // namespace vcl
