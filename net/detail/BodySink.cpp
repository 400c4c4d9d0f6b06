#include "net/detail/BodySink.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

#include "net/HttpError.h"

namespace net::detail {

namespace {

// Asks the kernel for large pages over the whole pages inside [data, data + size): a large
// body then fills a few dozen pages instead of thousands, which bench/send shows to take
// about a third off the time of a large send. Advice only; nothing else changes.
void AdviseHugePages(const char* data, std::size_t size)
{
    constexpr std::uintptr_t Page = 2u << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + Page - 1) & ~(Page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(Page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

[[noreturn]] void FailTooLarge() { throw EHttpError(u"reading the reply: body too large"); }

}  // namespace

BodySink::BodySink(TMemoryStream* target, std::size_t limit) noexcept
    : target_(target),
      limit_(limit),
      start_(target ? target->Size() : 0)
{
}

void BodySink::Expect(std::uint64_t length)
{
    if (length > limit_ - taken_)
        FailTooLarge();
    if (target_)
        MakeRoom(target_->Size() + static_cast<std::size_t>(length));
}

void BodySink::Write(std::string_view bytes)
{
    if (bytes.size() > limit_ - taken_)
        FailTooLarge();
    taken_ += bytes.size();
    if (!target_)
        return;
    const std::size_t needed = target_->Size() + bytes.size();
    if (needed > room_)
        MakeRoom(std::min(start_ + limit_, needed * BodyRoomGrowth));
    target_->Write(bytes);
}

void BodySink::MakeRoom(std::size_t size)
{
    target_->Reserve(size);
    AdviseHugePages(target_->Bytes().data(), size);
    room_ = size;
}

}  // namespace net::detail
