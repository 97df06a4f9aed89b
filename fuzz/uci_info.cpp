// Lines from the engine, any of them: read or passed over, never a fault.
#include "stockfish/EngineResponse.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto response = corvane::stockfish::EngineResponse::fromRawValue(text))
        (void)response->rawValue();
    return 0;
}
