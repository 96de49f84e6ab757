// The module model's answers fed straight into the PC's response assembler:
// whatever noise leads them, every answer arrives as one good frame (or, with
// the bad-checksum fault, as one frame the assembler rejects).

#include <gtest/gtest.h>

#include "frames/frames.h"
#include "protocol/VeskSerial.h"
#include "tests/tools/notification_window.h"
#include "tests/tools/settings_matchers.h"
#include "tests/tools/test_bytes.h"
#include "tools/model/ModuleModel.h"

namespace {

using tools::Faults;
using tools::Noise;

struct Case {
  const char* name;
  Faults faults;
  platform::WParam verdict;
};

TEST(ModelMeetsAssembler, EveryAnswerEndsInOneNotification) {
  const Case cases[] = {
      {"plain", Faults{}, 0},
      {"plain noise", Faults{.noise = Noise::kPlain}, 0},
      {"false frame start", Faults{.noise = Noise::kFalseStart}, 0},
      {"split, false frame start", Faults{.split = true, .noise = Noise::kFalseStart}, 0},
      {"bad checksum after noise", Faults{.badChecksum = true, .noise = Noise::kFalseStart}, 1},
  };
  constexpr std::size_t kAnswers = 300;
  const Frame& read = ReadRequest();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tools_test::NotificationWindow window;
    VeskSerial pc;  // never opened: its assembler is fed by hand
    pc.SetNotify(window.Handle(), window.MessageId());
    tools::ModuleModel module(tools_test::OtherSettings(), 99);
    module.SetFaults(c.faults);

    for (std::size_t i = 0; i < kAnswers; ++i) {
      for (const tools::Reply& reply : module.Feed(read)) {
        for (const auto& part : reply.parts) {
          for (const std::uint8_t b : part) pc.OnReceiveChar(b);
        }
      }
    }
    ASSERT_TRUE(window.WaitForCount(kAnswers));
    EXPECT_EQ(window.Verdicts(), std::vector<platform::WParam>(kAnswers, c.verdict));
    if (c.verdict == 0) tools_test::ExpectSameParameters(pc.Settings(), tools_test::OtherSettings());
  }
}

}  // namespace
