// Any bytes as a batch to the collector: parsing must never crash, a batch
// taken holds only what the checks allow, and a refusal is one line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Batch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto batch = rs::collector::parseBatch(body, why);
    if (!batch) {
        if (why.empty()) std::abort();
        return 0;
    }
    if (batch->install.size() != 32 || batch->session.size() != 32 || batch->events.empty() ||
        batch->events.size() > rs::collector::kMaxBatchEvents)
        std::abort();
    for (const auto& e : batch->events) {
        const bool level = e.event == "level_started" || e.event == "level_complete";
        const bool round = e.event == "round_started" || e.event == "round_complete";
        if (!level && !round) std::abort();
        if (level && (e.number < 1 || e.number > 5)) std::abort();
        if (round != e.wins.has_value() || e.time < 0 || e.realtime < 0 || e.seq < 0) std::abort();
    }
    return 0;
}
