#pragma once
// The ports the Windows tests run against, named by the environment of the
// test run, and whether the tests run under Wine. CI maps COM ports of its
// Wine prefix to Linux pseudo-terminals (scripts/test.sh); on real Windows a
// pair of linked virtual ports and a module, real or emulated, serve.
//
//   VESK7T_TEST_LINE=COM<a>,COM<b>   two ports wired to each other
//   VESK7T_TEST_MODULE=COM<m>        a port with the radio module on it
//   VESK7T_TEST_NOT_SERIAL=COM<k>    a COM name that leads to no serial device

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "platform/port_names.h"
#include "platform/win32/handles.h"  // windows.h, as the backend includes it

namespace test_support {

// Wine's ntdll exports its version; Windows' does not.
inline bool UnderWine() {
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

inline std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

inline std::optional<std::uint32_t> PortFromEnvironment(const char* name) {
  return platform::ParsePortName(Environment(name));
}

inline std::optional<std::pair<std::uint32_t, std::uint32_t>> LinePorts() {
  const std::string line = Environment("VESK7T_TEST_LINE");
  const std::size_t comma = line.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const auto a = platform::ParsePortName(line.substr(0, comma));
  const auto b = platform::ParsePortName(line.substr(comma + 1));
  if (!a || !b) return std::nullopt;
  return std::make_pair(*a, *b);
}

inline constexpr const char* kNoLine = "VESK7T_TEST_LINE=COM<a>,COM<b> names no two wired ports";
inline constexpr const char* kNoModule = "VESK7T_TEST_MODULE=COM<m> names no module port";
inline constexpr const char* kWineSkips =
    "Wine does not emulate this on a pseudo-terminal; it runs on Windows";

}  // namespace test_support
