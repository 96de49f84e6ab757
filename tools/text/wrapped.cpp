/*
 * Reflows text by reading its whitespace-separated words and packing them greedily onto lines no
 * wider than width.
 */
#include "tools/text/wrapped.h"

#include <sstream>

namespace tools {

std::string Wrapped(const std::string& text, std::size_t width) {
  std::string out;
  std::size_t lineLength = 0;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    // At width 10, "hello world" breaks after "hello", since 5+1+5 = 11. A first word wider than
    // width still stands alone.
    if (lineLength > 0 && lineLength + 1 + word.size() > width) {
      out += '\n';
      lineLength = 0;
    } else if (lineLength > 0) {
      out += ' ';
      ++lineLength;
    }
    out += word;
    lineLength += word.size();
  }
  return out;
}

}  // namespace tools
