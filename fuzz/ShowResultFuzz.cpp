// Any bytes as the response file, listed by the show-result command.
#include "fuzz/FormHarness.h"
#include "rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FormHarness& harness = FormHarness::Get();
    const std::string_view reply = Bytes(data, size);
    harness.Dir().Write("PostXML.xml", reply);
    try {
        harness.Form().Button3Click(nullptr);
    } catch (const Exception&) {
        // The command's own failures go to the error report; anything else is a fault.
    }
    FormHarness::ProcessEvents();
    // Listing a reply never changes the file that holds it, not even when the document closes.
    harness.CloseDocument();
    if (harness.Dir().Read("PostXML.xml") != reply)
        __builtin_trap();
    return 0;
}
