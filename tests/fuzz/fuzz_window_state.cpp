// The window-state file loader: the file lives in the user's configuration directory, where
// anything (an old version, a crash, another program, a person) may have left any bytes.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "window_state/window_record.hpp"

using namespace dorvatak;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto records = window_state::parse_window_records(fuzz::as_text(data, size));

    // Whatever was taken from the file is written back as a file that reads the same.
    const std::string text = window_state::serialize_window_records(records);
    fuzz::expect(nlohmann::json::accept(text), "the written file is not JSON", text);
    fuzz::expect(window_state::parse_window_records(text) == records, "the written file reads differently", text);
    fuzz::expect(window_state::serialize_window_records(window_state::parse_window_records(text)) == text,
                 "writing is not stable", text);
    return 0;
}
