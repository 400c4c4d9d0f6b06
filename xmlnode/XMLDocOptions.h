#pragma once

#include <initializer_list>

enum TXMLDocOption : unsigned {
    // Nodes(name) appends a missing child instead of failing.
    doNodeAutoCreate = 1u << 0,
    // Kept for the form; no effect here: documents are written as they stand, never re-indented.
    doNodeAutoIndent = 1u << 1,
    // Kept for the form; no effect here: the node services offer no attribute access.
    doAttrNull = 1u << 2,
    // Kept for the form; no effect here: a new element uses the prefix in scope for its namespace.
    doAutoPrefix = 1u << 3,
    // Kept for the form; no effect here: a new element declares its namespace when none is in scope.
    doNamespaceDecl = 1u << 4,
    // Closing a changed document that came from a file writes it back to that file.
    doAutoSave = 1u << 5,
};

class TXMLDocOptions {
public:
    constexpr TXMLDocOptions(std::initializer_list<TXMLDocOption> options)
    {
        for (const auto option : options)
            bits_ |= option;
    }
    constexpr bool Contains(TXMLDocOption option) const { return (bits_ & option) != 0; }
    constexpr bool operator==(const TXMLDocOptions&) const = default;

private:
    unsigned bits_ = 0;
};
