#pragma once
// Six random letters and digits: the part of a temporary file's name that no
// other program can guess ahead of time.

#include <cstddef>
#include <random>
#include <string>

namespace platform {

inline std::string RandomLetters() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string letters(6, ' ');
  for (char& c : letters) c = kLetters[pick(random)];
  return letters;
}

}  // namespace platform
