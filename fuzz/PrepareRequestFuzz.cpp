// Any bytes as the request template, filled in by the prepare command.
#include "fuzz/FormHarness.h"
#include "rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FormHarness& harness = FormHarness::Get();
    const std::string_view request = Bytes(data, size);
    harness.Dir().Write("fetchAddressByPostcode.xml", request);
    bool failed = false;
    try {
        harness.Form().Button1Click(nullptr);
    } catch (const Exception&) {
        failed = true;
    }
    FormHarness::ProcessEvents();
    // A template the command refuses stays as it was, also once the document is closed.
    harness.CloseDocument();
    if (failed && harness.Dir().Read("fetchAddressByPostcode.xml") != request)
        __builtin_trap();
    return 0;
}
