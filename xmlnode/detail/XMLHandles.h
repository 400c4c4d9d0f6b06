#pragma once

#include <libxml/tree.h>
#include <memory>

// Owners of the libxml2 objects more than one part of the layer holds.
namespace xmlnode::detail {

struct XMLDocDeleter {
    void operator()(xmlDoc* doc) const noexcept { xmlFreeDoc(doc); }
};
using XMLDocPtr = std::unique_ptr<xmlDoc, XMLDocDeleter>;

struct XMLBufferDeleter {
    void operator()(xmlBuffer* buffer) const noexcept { xmlBufferFree(buffer); }
};
using XMLBufferPtr = std::unique_ptr<xmlBuffer, XMLBufferDeleter>;

}  // namespace xmlnode::detail
