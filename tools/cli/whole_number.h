#pragma once
// The tool reads whole numbers as the field table's text forms do.

#include "frames/whole_number.h"

namespace cli {

using frames::WholeNumber;

}  // namespace cli
