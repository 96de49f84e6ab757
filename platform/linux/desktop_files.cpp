/*
 * SkinFontFiles gives two fixed font file paths, and BuildMachinePath returns its argument
 * unchanged.
 */
#include "platform/desktop_files.h"

namespace platform {

std::vector<std::string> SkinFontFiles() {
  return {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};
}

std::string BuildMachinePath(const std::string& path) { return path; }

}  // namespace platform
