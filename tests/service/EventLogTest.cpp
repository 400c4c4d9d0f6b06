/*
 * Checks the exact text EventLog writes to a stream, with the journal's level prefix and without
 * it.
 */
#include "service/EventLog.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

using service::EventLog;
using service::Incident;

TEST(EventLogTest, WritesEachKindOnceInAFloodAsOneLineOfItsOwn)
{
    std::ostringstream out;
    EventLog log(out);
    log.Notice("started");
    // Of 1000 reports per kind only the first is written. CR, LF and 0x01 become '?', so a text
    // cannot begin a line of its own, and 300 characters are cut to 200 plus "...".
    for (int i = 0; i < 1000; ++i) {
        log.Report(Incident::NotFound, "/a\r\nb\x01");
        log.Report(Incident::AcceptFailure, std::string(300, 'x'));
    }
    EXPECT_EQ(out.str(),
        "<6>started\n"
        "<4>not-found: /a??b?\n"
        "<4>accept-failure: "
            + std::string(200, 'x') + "...\n");
}

TEST(EventLogTest, NamesTheProgramOnEachLineOutsideTheJournal)
{
    std::ostringstream out;
    // With false, the program's name takes the place of the level prefix.
    EventLog log(out, false);
    log.Notice("started");
    log.Report(Incident::NotFound, "/a");
    log.Failure("out of luck");
    EXPECT_EQ(out.str(),
        "postcode-service: started\n"
        "postcode-service: not-found: /a\n"
        "postcode-service: out of luck\n");
}

}  // namespace
