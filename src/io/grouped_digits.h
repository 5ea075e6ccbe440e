// Counts for people: 12345678 as "12,345,678".
#pragma once

#include <cstdint>
#include <string>

namespace star290 {

inline std::string grouped_digits(std::int64_t n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits is still to come: 12345678 gets one before
    // i = 2 (6 left) and i = 5 (3 left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace star290
