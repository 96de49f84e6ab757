#pragma once
// Files of the desktop the window draws with, where each system keeps them.

#include <string>
#include <vector>

namespace platform {

// Font files the window's skin loads itself because the system may not
// offer them: on Linux the outline Tahoma of Wine's fonts (when installed);
// none on Windows, which has its own Tahoma.
std::vector<std::string> SkinFontFiles();

// `path`, a path on the machine that built this program (its build or
// source tree), as this program can open it: itself on Linux; under Wine the
// DOS name of that Unix path (Z:\...); "" on Windows itself, which cannot see
// the build machine.
std::string BuildMachinePath(const std::string& path);

}  // namespace platform
