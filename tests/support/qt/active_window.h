#pragma once
// A window shown and made active, as the user's focus would leave it: what
// tests of focus and typing need before their first key.

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace test_support {

inline testing::AssertionResult ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
  if (QTest::qWaitForWindowActive(&window)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the window did not become active";
}

}  // namespace test_support
