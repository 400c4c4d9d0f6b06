#include "service/EventLog.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace service {
namespace {

constexpr std::size_t MaxDetailSize = 200;
constexpr std::string_view ProgramName = "postcode-service: ";

// Report indexes this by the Incident value, so the order must match the enumerators.
constexpr std::array<std::string_view, IncidentKinds> Names = {
    "bad-request",
    "header-too-large",
    "body-too-large",
    "transfer-coding",
    "not-found",
    "wrong-method",
    "not-well-formed",
    "not-xml-rpc",
    "unknown-method",
    "wrong-parameters",
    "handler-failure",
    "accept-failure",
    "connections-full",
};

// Peer-supplied text goes into the log, so it must not be able to start a line of its own.
void AppendPrintable(std::string& line, std::string_view text)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
    // would turn into question marks.
    for (const char c : text.substr(0, MaxDetailSize))
        line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    if (text.size() > MaxDetailSize)
        line += "...";
}

bool ReadWhole(std::string_view text, std::uintmax_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the text: "12x" parses as 12 but stops before the end, so it is
    // refused.
    return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

}  // namespace

void EventLog::Notice(std::string_view text) { Write("<6>", text); }

void EventLog::Warning(std::string_view text) { Write("<4>", text); }

void EventLog::Failure(std::string_view text) { Write("<3>", text); }

void EventLog::Report(Incident kind, std::string_view detail)
{
    Tally& tally = tallies_[static_cast<std::size_t>(kind)];
    tally.count.fetch_add(1, std::memory_order_relaxed);
    const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    // This starts at 0, so the first incident of a kind is due at once.
    std::int64_t due = tally.due.load(std::memory_order_relaxed);
    if (now < due)
        return;
    const std::int64_t next = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(Interval).count();
    // When several threads find the line due, one wins the exchange; the others return, their
    // incidents already counted.
    if (!tally.due.compare_exchange_strong(due, next, std::memory_order_relaxed))
        return;
    // The count includes the incident being written: 5 gives "4 more".
    const std::uint64_t passedOver = tally.count.exchange(0, std::memory_order_relaxed) - 1;

    std::string line(Names[static_cast<std::size_t>(kind)]);
    line += ": ";
    AppendPrintable(line, detail);
    if (passedOver > 0)
        line += " (and " + std::to_string(passedOver) + " more since the last line of this kind)";
    Write("<4>", line);
}

void EventLog::Write(std::string_view priority, std::string_view text)
{
    // Keeps another thread's output from landing between prefix and text.
    const std::lock_guard lock(writing_);
    out_ << (journal_ ? priority : ProgramName);
    out_ << text << '\n' << std::flush;
}

bool IsJournalStream(int descriptor, const char* journalStream)
{
    if (journalStream == nullptr)
        return false;
    const std::string_view text(journalStream);
    const std::size_t colon = text.find(':');
    std::uintmax_t device = 0;
    std::uintmax_t inode = 0;
    struct stat file {};
    // The colon is tested first, as the later substr calls rely on it; "8:1234" matches device 8,
    // inode 1234.
    return colon != std::string_view::npos && ReadWhole(text.substr(0, colon), device)
        && ReadWhole(text.substr(colon + 1), inode) && ::fstat(descriptor, &file) == 0 && file.st_dev == device
        && file.st_ino == inode;
}

}  // namespace service
