#pragma once
// The name generator of parameterised tests whose rows carry a `name`, so a
// failing row is reported by its name.

#include <gtest/gtest.h>

#include <string>

namespace test_support {

template <class Row>
std::string RowName(const testing::TestParamInfo<Row>& row) {
  return std::string(row.param.name);
}

}  // namespace test_support
