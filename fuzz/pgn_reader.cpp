// The PGN reader of the rules library over any text: it ends without a fault.
#include "chess/PgnReader.h"

#include <string_view>

namespace {

class Skipping final : public corvane::chess::PgnVisitor {
  public:
    corvane::chess::PgnBadMoveAction badMove(const corvane::chess::PgnBadMove&) override {
        return corvane::chess::PgnBadMoveAction::skipLine;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    Skipping visitor;
    corvane::chess::readPgnGame(std::string_view(reinterpret_cast<const char*>(data), size), visitor);
    return 0;
}
