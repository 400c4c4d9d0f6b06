#pragma once

#include "XMLIntf.h"

// Forgets, at the end of the scope, whatever a read-only walk created in the held document,
// so that closing it later (next load, end of program) writes nothing over the file it came
// from. The document itself stays held as it is in memory.
class DiscardChangesGuard {
public:
    explicit DiscardChangesGuard(IXMLDocument& document) noexcept : document_(document) {}
    DiscardChangesGuard(const DiscardChangesGuard&) = delete;
    DiscardChangesGuard& operator=(const DiscardChangesGuard&) = delete;
    ~DiscardChangesGuard() { document_.DiscardChanges(); }

private:
    IXMLDocument& document_;
};
