#pragma once

#include <string>
#include <string_view>

#include "emulator/TraceLine.h"

namespace krm {

// Reads one trace line exactly as the tracing bus writes it; anything else is refused with the
// reason, as the line may come from a file somebody edited.
class CTraceLineParser {
  public:
    static bool Parse(std::string_view text, TraceLine* line, std::string* error);

  private:
    static bool ParseReport(std::string_view hex, TraceLine* line, std::string* error);
    static bool ParseProduct(std::string_view hex, TraceLine* line, std::string* error);
    static int HexDigit(char c);
};

}  // namespace krm
