#pragma once

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

#include "TMemoryStream.h"
#include "Timeouts.h"

// Asks the kernel for large pages over the whole pages inside [data, data + size): a large
// body then fills a few hundred pages instead of thousands. Advice only; nothing else changes.
inline void AdviseHugePages(const char* data, std::size_t size)
{
    constexpr std::uintptr_t page = 2u << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// A reply body that goes straight into a caller's stream as it arrives, or nowhere when no stream is set.
struct StreamBody {
    struct value_type {
        TMemoryStream* target = nullptr;
    };

    class reader {
    public:
        template <bool isRequest, class Fields>
        reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body)
        {
        }

        void init(const boost::optional<std::uint64_t>& length, boost::beast::error_code& ec)
        {
            if (body_.target && length) {
                const std::size_t total = body_.target->Size() + static_cast<std::size_t>(std::min<std::uint64_t>(*length, BodyReserveLimit));
                body_.target->Reserve(total);
                AdviseHugePages(body_.target->Bytes().data(), total);
            }
            ec = {};
        }

        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence& buffers, boost::beast::error_code& ec)
        {
            std::size_t taken = 0;
            for (const auto buffer : boost::beast::buffers_range_ref(buffers)) {
                if (body_.target)
                    body_.target->Write({static_cast<const char*>(buffer.data()), buffer.size()});
                taken += buffer.size();
            }
            ec = {};
            return taken;
        }

        void finish(boost::beast::error_code& ec) { ec = {}; }

    private:
        // The parser builds its reader before the head is read, so the target is looked up
        // only once the body begins: the caller sets it after judging the head.
        value_type& body_;
    };
};
