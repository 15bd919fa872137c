#pragma once
// X window numbers as screen-saver daemons and lockers pass them: decimal or "0x" hexadecimal,
// nothing before or after, neither 0 nor beyond 32 bits.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace tess {

inline std::optional<uint32_t> ParseWindowNumber(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;  // no sign
  const std::string digits(text);
  char* end = nullptr;
  errno = 0;
  const unsigned long long id = std::strtoull(digits.c_str(), &end, 0);  // 0x... or decimal
  if (errno != 0 || *end != '\0' || id == 0 || id > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(id);
}

}  // namespace tess
