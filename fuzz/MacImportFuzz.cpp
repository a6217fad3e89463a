// Untrusted Mac preferences files: reading one must never crash; it is taken or refused with a reason,
// and what is taken is a data dictionary that passes the check.
#include "platform/services/Log.h"
#include "store/DataDictionary.h"
#include "store/MacImport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

struct QuietLog : services::Log {
    void line(std::string_view) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLog log;
    try {
        const auto read =
            store::readMacPreferences(plist::Data(data, data + size), plist::Date{800000000.0}, log);
        if (const auto* found = std::get_if<store::MacPreferences>(&read);
            found && store::findDataDictionaryProblem(found->dataDictionary)) {
            std::fprintf(stderr, "a taken file holds a data dictionary that fails the check\n");
            std::abort();
        }
    } catch (const std::exception&) {
        // A fault the import's boundary catches and logs.
    }
    return 0;
}
