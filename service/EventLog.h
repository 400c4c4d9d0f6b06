#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string_view>

namespace service {

// What the service reports while it runs, one kind per line of its log.
enum class Incident {
    BadRequest,
    HeadTooLarge,
    BodyTooLarge,
    TransferCoding,
    NotFound,
    WrongMethod,
    NotWellFormed,
    NotXMLRpc,
    UnknownMethod,
    WrongParameters,
    HandlerFailure,
    AcceptFailure,
    ConnectionsFull,
};
constexpr std::size_t IncidentKinds = static_cast<std::size_t>(Incident::ConnectionsFull) + 1;

// The service's log: lines on a stream (standard error). When the stream is the journal, each line
// starts with the syslog priority the journal reads, "<6>" for notices, "<4>" for warnings and incidents and
// "<3>" for a failure that ends the service, and the journal itself names the program; anywhere
// else each line starts with the program's name, as a command's messages do. Each kind of
// incident is written when it first happens and then at most once per Interval with the count of those passed over, so
// a flood of bad requests costs a line a minute, not a disk. Safe to use from every thread.
class EventLog {
public:
    static constexpr std::chrono::seconds Interval{60};

    explicit EventLog(std::ostream& out, bool journal = true) : out_(out), journal_(journal) {}
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Lines written as they are: start and stop, and why the service could not go on.
    void Notice(std::string_view text);
    // A fault the service works around, such as a table it passes over for the next.
    void Warning(std::string_view text);
    void Failure(std::string_view text);
    // Counts the incident and writes it with its detail (control characters replaced, cut to a
    // line's length) when the kind is due.
    void Report(Incident kind, std::string_view detail);

private:
    void Write(std::string_view priority, std::string_view text);

    struct Tally {
        std::atomic<std::uint64_t> count{0};
        std::atomic<std::int64_t> due{0};  // steady-clock nanoseconds
    };
    std::ostream& out_;
    bool journal_;
    std::mutex writing_;
    std::array<Tally, IncidentKinds> tallies_;
};

// Whether the descriptor is the stream systemd connected to the journal: JOURNAL_STREAM's value
// ("device:inode") names the file it is. A terminal or a file gets plain lines.
bool IsJournalStream(int descriptor, const char* journalStream);

}  // namespace service
