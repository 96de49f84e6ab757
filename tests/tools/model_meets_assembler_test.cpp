// The module model's answers fed straight into the PC's response assembler:
// whatever noise leads them, every answer arrives as one good frame (or, with
// the bad-checksum fault, as one frame the assembler rejects).

#include <gtest/gtest.h>

#include <string>

#include "frames/frames.h"
#include "protocol/VeskSerial.h"
#include "tests/support/notification_window.h"
#include "tests/support/record_matcher.h"
#include "tests/support/records.h"
#include "tests/support/row_name.h"
#include "tools/module_model/module_model.h"

namespace {

using module_model::Faults;
using module_model::Noise;

struct Case {
  const char* name;
  Faults faults;
  messages::WParam verdict;
};

const Case kCases[] = {
    {"Plain", Faults{}, 0},
    {"PlainNoise", Faults{.noise = Noise::kPlain}, 0},
    {"FalseFrameStart", Faults{.noise = Noise::kFalseStart}, 0},
    {"SplitFalseFrameStart", Faults{.split = true, .noise = Noise::kFalseStart}, 0},
    {"BadChecksumAfterNoise", Faults{.badChecksum = true, .noise = Noise::kFalseStart}, 1},
};

class ModelMeetsAssembler : public testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(Faults, ModelMeetsAssembler, testing::ValuesIn(kCases),
                         test_support::RowName<Case>);

TEST_P(ModelMeetsAssembler, EveryAnswerEndsInOneNotification) {
  const Case& c = GetParam();
  constexpr std::size_t kAnswers = 300;
  const Frame& read = ReadRequest();
  test_support::NotificationWindow window;
  VeskSerial pc;  // never opened: its assembler is fed by hand
  pc.SetNotify(window.Handle(), window.MessageId());
  module_model::ModuleModel module(test_support::OtherRecord(), 99);
  module.SetFaults(c.faults);

  for (std::size_t i = 0; i < kAnswers; ++i) {
    for (const module_model::Reply& reply : module.Feed(read)) {
      for (const auto& part : reply.parts) {
        for (const std::uint8_t b : part) pc.OnReceiveChar(b);
      }
    }
  }
  ASSERT_TRUE(window.WaitForCount(kAnswers));
  EXPECT_EQ(window.Verdicts(), std::vector<messages::WParam>(kAnswers, c.verdict));
  if (c.verdict == 0) {
    EXPECT_TRUE(test_support::SameParameters(pc.Settings(), test_support::OtherRecord()));
  }
}

}  // namespace
