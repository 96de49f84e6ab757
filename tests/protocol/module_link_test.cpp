// ModuleLink against lines a script drives (ScriptedLine): a module, an echo,
// answers of another command, bad and malformed answers, silence, noise and a
// hang-up; Exchange's answer to a request, and Receive's frames and the bytes
// between them with nothing sent.

#include "protocol/module_link.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "frames/default_settings.h"
#include "frames/frame_layout.h"
#include "frames/frames.h"
#include "tests/support/temp_port_directory.h"
#include "tests/support/bytes.h"
#include "tests/support/row_name.h"
#include "tests/support/scripted_line.h"

namespace {

using protocol::ModuleLink;
using test_support::AnswerAsTheModule;
using test_support::Bytes;
using test_support::Concat;
using test_support::EchoThenModule;
using test_support::FarEnd;
using test_support::Hex;
using test_support::Loopback;
using Clock = ModuleLink::Clock;
using Outcome = ModuleLink::Outcome;

// How long a test waits for what must come.
constexpr std::chrono::milliseconds kPatience{10'000};
// A command byte no request carries.
constexpr std::uint8_t kForeignCommand = 0x05;

Payload Defaults() { return EncodePayload(kDefaultSettings); }
Bytes Of(const Frame& frame) { return {frame.begin(), frame.end()}; }
const Frame kAnswer = EncodeFrame(frames::kCommandRead, Defaults());

// Keeps reading whatever the port sends, so that Heard() tells it.
void Listen(FarEnd& far) {
  while (!far.Stopping()) far.Read(std::chrono::milliseconds(10));
}

// Waits until the test says go; false when the script is to stop first.
bool AwaitGo(FarEnd& far, const std::atomic<bool>& go) {
  while (!go.load()) {
    if (!far.Pause(std::chrono::milliseconds(5))) return false;
  }
  return true;
}

class ModuleLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_ports.ok()); }

  // A line driven by `script`, and the link open to it at 9600 Bd, parity none.
  void Start(test_support::ScriptedLine::Script script, std::chrono::milliseconds timeout = kPatience,
             ModuleLink::StopRequests stopRequests = {}) {
    std::string why;
    m_line = test_support::ScriptedLine::Open(m_ports.Path(), why);
    ASSERT_NE(m_line, nullptr) << why;
    m_link = std::make_unique<ModuleLink>(m_line->Name(), timeout, std::move(stopRequests));
    ASSERT_TRUE(m_link->Open(m_line->Number(), {9600, platform::Parity::kNone}))
        << m_link->LastErrorText();
    // Only now: the port drops what came before it was opened.
    m_line->Run(std::move(script));
  }

  // Receives until a frame comes, the line hangs up or `orBytesBetween`
  // bytes between frames have come, all the bytes between gathered; gives
  // up after kPatience.
  ModuleLink::Heard ReceiveFrame(std::size_t orBytesBetween = SIZE_MAX) {
    ModuleLink::Heard all;
    const auto giveUp = Clock::now() + kPatience;
    while (!all.frame && !all.hungUp && all.between.size() < orBytesBetween && Clock::now() < giveUp) {
      ModuleLink::Heard heard = m_link->Receive(Clock::now() + std::chrono::milliseconds(50));
      all.between.insert(all.between.end(), heard.between.begin(), heard.between.end());
      all.dropped += heard.dropped;
      all.frame = std::move(heard.frame);
      all.hungUp = heard.hungUp;
    }
    return all;
  }

  TempPortDirectory m_ports;
  std::unique_ptr<test_support::ScriptedLine> m_line;
  std::unique_ptr<ModuleLink> m_link;  // goes first: the port closes before the line goes
};

// Exchange: one request, and how it ends on each kind of line.

struct ExchangeCase {
  const char* name;
  std::function<void(FarEnd&)> script;
  Frame request;
  std::chrono::milliseconds timeout;
  Outcome outcome;
  std::string why;  // what the link says, in part; "" for an answer
};

void PrintTo(const ExchangeCase& c, std::ostream* out) { *out << c.name; }

void Module(FarEnd& far) {
  Payload held = Defaults();
  far.ForEachRequest([&](const Frame& request) { far.Send(AnswerAsTheModule(request, held)); });
}
// Answers every request with `bytes`.
std::function<void(FarEnd&)> AnswersWith(Bytes bytes) {
  return [bytes](FarEnd& far) { far.ForEachRequest([&](const Frame&) { far.Send(bytes); }); };
}
Bytes WithBadChecksum(Frame frame) {
  frame[frames::ChecksumOffset(frames::kPayloadLength)] ^= 0xFF;
  return Of(frame);
}
// CR LF one byte late: "41 0D" where its length byte puts them.
Bytes Malformed() {
  Bytes bytes = Of(kAnswer);
  bytes.insert(bytes.end() - 2, 0x41);
  return bytes;
}

class ExchangeOnALine : public ModuleLinkTest, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(ExchangeOnALine, EndsAsTheLineAllows) {
  const ExchangeCase& c = GetParam();
  Start(c.script, c.timeout);
  const ModuleLink::Exchanged exchanged = m_link->Exchange(c.request);
  EXPECT_EQ(exchanged.outcome, c.outcome) << exchanged.why;
  EXPECT_EQ(m_link->Answered(), c.outcome == Outcome::kAnswered);
  if (c.outcome == Outcome::kAnswered) {
    EXPECT_EQ(exchanged.why, "");
    EXPECT_EQ(exchanged.answer.command, c.request[frames::kOffsetCommand]);
    EXPECT_EQ(exchanged.answer.payload, Defaults());
    EXPECT_EQ(exchanged.answer.frame, Of(EncodeFrame(exchanged.answer.command, Defaults())));
  } else {
    EXPECT_NE(exchanged.why.find(c.why), std::string::npos) << exchanged.why;
  }
}

const Frame kWrite = EncodeFrame(frames::kCommandWrite, Defaults());
constexpr std::chrono::milliseconds kShort{300};

INSTANTIATE_TEST_SUITE_P(
    ModuleLink, ExchangeOnALine,
    ::testing::Values(
        ExchangeCase{"ModuleAnswersARead", Module, ReadRequest(), kPatience, Outcome::kAnswered, ""},
        ExchangeCase{"ModuleAnswersAWrite", Module, kWrite, kPatience, Outcome::kAnswered, ""},
        // The read's echo, all zero, is no record: the answer after it is.
        ExchangeCase{"EchoBeforeTheAnswer", EchoThenModule, ReadRequest(), kPatience, Outcome::kAnswered,
                     ""},
        ExchangeCase{"Loopback", Loopback, ReadRequest(), kShort, Outcome::kNoAnswer,
                     ": no answer within 300 ms: the line echoes what is sent"},
        ExchangeCase{"AnotherCommand", AnswersWith(Of(EncodeFrame(kForeignCommand, Defaults()))),
                     ReadRequest(), kShort, Outcome::kNoAnswer,
                     ": no answer within 300 ms: 1 frame with another command than the request's"},
        ExchangeCase{"BadChecksum", AnswersWith(WithBadChecksum(kAnswer)), ReadRequest(), kPatience,
                     Outcome::kBadAnswer, ": the answer's checksum does not match: AF AF"},
        ExchangeCase{"Malformed", AnswersWith(Malformed()), ReadRequest(), kShort, Outcome::kBadAnswer,
                     ": a malformed answer: the frame at byte 0 is none: its length byte 14 puts CR LF "
                     "at offsets 23, 24, which hold 41 0D"},
        ExchangeCase{"Noise", AnswersWith(Hex("01 02 03")), ReadRequest(), kShort, Outcome::kNoAnswer,
                     ": no whole answer within 300 ms; received 3 bytes: 01 02 03"},
        ExchangeCase{"Silent", Listen, ReadRequest(), kShort, Outcome::kNoAnswer,
                     ": no answer within 300 ms"},
        ExchangeCase{"HangUpAfterTheRequest",
                     [](FarEnd& far) {
                       if (far.NextRequest()) far.HangUp();
                     },
                     ReadRequest(), std::chrono::milliseconds(60'000), Outcome::kHungUp,
                     ": the device hung up"}),
    test_support::RowName<ExchangeCase>);

TEST_F(ModuleLinkTest, AStopRequestSendsNothing) {
  Start(Listen, kPatience, [] { return 1U; });
  const ModuleLink::Exchanged exchanged = m_link->Exchange(ReadRequest());
  EXPECT_EQ(exchanged.outcome, Outcome::kStopped);
  m_line->Stop();
  EXPECT_TRUE(m_line->Heard().empty());
}

// A stop request while the answer is awaited: the wait ends at once, or, as
// long as the exchange allows after a stop (a write's echo), the answer is
// still taken, unless a second stop request comes first.
struct StopWhileAwaited {
  const char* name;
  Frame request;
  std::chrono::milliseconds afterStop;
  bool answered;   // the module answers just after the first stop request
  unsigned stops;  // how many stop requests come, one after another
  Outcome outcome;
};

void PrintTo(const StopWhileAwaited& c, std::ostream* out) { *out << c.name; }

class AStopWhileTheAnswerIsAwaited : public ModuleLinkTest,
                                     public ::testing::WithParamInterface<StopWhileAwaited> {};

TEST_P(AStopWhileTheAnswerIsAwaited, EndsTheWaitOnlyAsAllowed) {
  const StopWhileAwaited c = GetParam();
  // Longer than any wait here: a wait that ended well before it ended for the stop.
  constexpr std::chrono::seconds kTimeout{120};
  const auto stops = std::make_shared<std::atomic<unsigned>>(0);
  Start(
      [stops, c](FarEnd& far) {
        Payload held = Defaults();
        const std::optional<Frame> request = far.NextRequest();
        if (!request) return;
        *stops = 1;
        if (c.answered && far.Pause(std::chrono::milliseconds(100))) {
          far.Send(AnswerAsTheModule(*request, held));
        }
        for (unsigned n = 2; n <= c.stops && far.Pause(std::chrono::milliseconds(100)); ++n) *stops = n;
        Listen(far);
      },
      kTimeout, [stops] { return stops->load(); });
  const auto start = Clock::now();
  const ModuleLink::Exchanged exchanged = m_link->Exchange(c.request, c.afterStop);
  EXPECT_LT(Clock::now() - start, kTimeout / 4);
  EXPECT_EQ(exchanged.outcome, c.outcome) << exchanged.why;
  EXPECT_TRUE(exchanged.sent);
}

INSTANTIATE_TEST_SUITE_P(
    ModuleLink, AStopWhileTheAnswerIsAwaited,
    ::testing::Values(
        StopWhileAwaited{"ARead", ReadRequest(), std::chrono::milliseconds(0), false, 1,
                         Outcome::kStopped},
        StopWhileAwaited{"AWriteWhoseEchoComesInTime", EncodeFrame(frames::kCommandWrite, Defaults()),
                         std::chrono::seconds(60), true, 1, Outcome::kAnswered},
        StopWhileAwaited{"AWriteWhoseEchoDoesNotCome", EncodeFrame(frames::kCommandWrite, Defaults()),
                         std::chrono::milliseconds(100), false, 1, Outcome::kStopped},
        StopWhileAwaited{"AWriteAndASecondStop", EncodeFrame(frames::kCommandWrite, Defaults()),
                         std::chrono::seconds(60), false, 2, Outcome::kStopped}),
    test_support::RowName<StopWhileAwaited>);

// Receive: nothing sent, every frame the line brings, and the bytes between.

TEST_F(ModuleLinkTest, ReceiveReturnsAFrameArrivingAloneAndSendsNothing) {
  Start([](FarEnd& far) {
    far.Send(kAnswer);
    Listen(far);
  });
  const ModuleLink::Heard heard = ReceiveFrame();
  ASSERT_TRUE(heard.frame.has_value());
  EXPECT_EQ(heard.frame->bytes, Of(kAnswer));
  EXPECT_TRUE(heard.frame->checksumMatches);
  EXPECT_EQ(heard.between, Bytes{});
  EXPECT_FALSE(heard.hungUp);
  m_line->Stop();
  EXPECT_TRUE(m_line->Heard().empty());
}

TEST_F(ModuleLinkTest, ReceiveReportsTheBytesBetweenFrames) {
  // A false start (AF AF 22 33, refuted inside the next frame), a frame of
  // any command, a stray CR LF, a frame with a bad checksum, and noise.
  const Bytes before = Hex("11 AF AF 22 33");
  const Bytes first = Of(EncodeFrame(kForeignCommand, Defaults()));
  const Bytes middle = Hex("0D 0A 55");
  const Bytes second = WithBadChecksum(kAnswer);
  const Bytes after = Hex("66 77");
  Start([all = Concat({before, first, middle, second, after})](FarEnd& far) { far.Send(all); });

  ModuleLink::Heard heard = ReceiveFrame();
  ASSERT_TRUE(heard.frame.has_value());
  EXPECT_EQ(heard.between, before);
  EXPECT_EQ(heard.frame->bytes, first);
  EXPECT_TRUE(heard.frame->checksumMatches);

  heard = ReceiveFrame();
  ASSERT_TRUE(heard.frame.has_value());
  EXPECT_EQ(heard.between, middle);
  EXPECT_EQ(heard.frame->bytes, second);
  EXPECT_FALSE(heard.frame->checksumMatches);

  heard = ReceiveFrame(after.size());
  EXPECT_FALSE(heard.frame.has_value());
  EXPECT_EQ(heard.between, after);
}

// A frame cut in two by a pause: the bytes before it come at the deadline,
// its start waits for the rest, and the frame comes whole.
struct SplitCase {
  const char* name;
  std::size_t firstPart;  // bytes of the frame before the pause
};

class ReceiveAcrossAPause : public ModuleLinkTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ReceiveAcrossAPause, KeepsTheFrameStillComing) {
  const Bytes noise = Hex("01 02");
  const Bytes whole = Of(kAnswer);
  const auto cut = whole.begin() + static_cast<std::ptrdiff_t>(GetParam().firstPart);
  const auto goOn = std::make_shared<std::atomic<bool>>(false);
  Start([goOn, head = Concat({noise, Bytes(whole.begin(), cut)}),
         tail = Bytes(cut, whole.end())](FarEnd& far) {
    far.Send(head);
    if (AwaitGo(far, *goOn)) far.Send(tail);
  });

  const ModuleLink::Heard before = ReceiveFrame(noise.size());
  ASSERT_FALSE(before.frame.has_value());
  EXPECT_EQ(before.between, noise);
  // Another deadline passes with the frame's start held.
  const ModuleLink::Heard meanwhile = m_link->Receive(Clock::now() + std::chrono::milliseconds(50));
  EXPECT_FALSE(meanwhile.frame.has_value());
  EXPECT_EQ(meanwhile.between, Bytes{});

  *goOn = true;
  const ModuleLink::Heard heard = ReceiveFrame();
  ASSERT_TRUE(heard.frame.has_value());
  EXPECT_EQ(heard.frame->bytes, whole);
  EXPECT_EQ(heard.between, Bytes{});
}

INSTANTIATE_TEST_SUITE_P(ModuleLink, ReceiveAcrossAPause,
                         ::testing::Values(SplitCase{"AfterItsFirstSyncByte", 1},
                                           SplitCase{"BeforeItsLengthByte", 5},
                                           SplitCase{"InItsPayload", 12},
                                           SplitCase{"BeforeItsLf", kFrameLength - 1}),
                         test_support::RowName<SplitCase>);

TEST_F(ModuleLinkTest, ReceiveWithNothingComingEndsAtTheDeadline) {
  Start(Listen);
  const auto deadline = Clock::now() + std::chrono::milliseconds(100);
  const ModuleLink::Heard heard = m_link->Receive(deadline);
  EXPECT_GE(Clock::now(), deadline);
  EXPECT_FALSE(heard.frame.has_value());
  EXPECT_EQ(heard.between, Bytes{});
  EXPECT_FALSE(heard.hungUp);
  EXPECT_EQ(heard.dropped, 0u);
}

// The frame before a hang-up still comes; then the start of one that never
// ends, as bytes between, with the hang-up; and from then on the hang-up alone.
TEST_F(ModuleLinkTest, ReceiveOnAHangUpGivesWhatCameAndSaysSo) {
  const Bytes begun = Hex("AF AF 00 00");
  const auto goOn = std::make_shared<std::atomic<bool>>(false);
  // One write: once the frame is in, so are the bytes after it (a hang-up
  // drops what the port has not read yet).
  Start([goOn, all = Concat({Of(kAnswer), begun})](FarEnd& far) {
    far.Send(all);
    if (AwaitGo(far, *goOn)) far.HangUp();
  });
  ModuleLink::Heard heard = ReceiveFrame();
  ASSERT_TRUE(heard.frame.has_value());
  EXPECT_EQ(heard.frame->bytes, Of(kAnswer));
  *goOn = true;

  heard = ReceiveFrame();
  EXPECT_TRUE(heard.hungUp);
  EXPECT_FALSE(heard.frame.has_value());
  EXPECT_EQ(heard.between, begun);

  heard = m_link->Receive(Clock::now() + kPatience);
  EXPECT_TRUE(heard.hungUp);
  EXPECT_EQ(heard.between, Bytes{});
}

// A line that sends nothing but noise, as fast as it goes: what one call
// holds stays within kHeldBytes.
TEST_F(ModuleLinkTest, ReceiveHoldsAFloodWithinItsBound) {
  Start([](FarEnd& far) { far.Flood(0x55); });
  for (int i = 0; i < 3; ++i) {
    const ModuleLink::Heard heard = m_link->Receive(Clock::now() + std::chrono::milliseconds(500));
    EXPECT_FALSE(heard.frame.has_value());
    EXPECT_LE(heard.between.size(), ModuleLink::kHeldBytes);
  }
}

// The traffic observer: the request as it went out, and what came back cut
// into frames and the bytes between them, in order, the bytes after the
// answer too.

TEST_F(ModuleLinkTest, TheObserverSeesTheRequestAndWhatCameCutIntoFrames) {
  using Kind = ModuleLink::Traffic::Kind;
  struct Seen {
    Kind kind;
    Bytes bytes;
    std::size_t dropped;
  };
  std::vector<Seen> seen;
  std::string why;
  m_line = test_support::ScriptedLine::Open(m_ports.Path(), why);
  ASSERT_NE(m_line, nullptr) << why;
  m_link = std::make_unique<ModuleLink>(m_line->Name(), kPatience);
  // Bytes between frames come in as many pieces as the line brings them: joined here.
  m_link->SetTrafficObserver([&seen](const ModuleLink::Traffic& t) {
    if (t.kind == Kind::kBytes && !seen.empty() && seen.back().kind == Kind::kBytes) {
      seen.back().bytes.insert(seen.back().bytes.end(), t.bytes.begin(), t.bytes.end());
      return;
    }
    seen.push_back({t.kind, Bytes(t.bytes.begin(), t.bytes.end()), t.dropped});
  });
  ASSERT_TRUE(m_link->Open(m_line->Number(), {9600, platform::Parity::kNone}));
  const Bytes noise = Hex("11 AF AF 22");
  const Bytes after = Hex("0D 0A 33");
  // By value: the far end's thread outlives this function's locals.
  m_line->Run([noise, after](FarEnd& far) {
    far.ForEachRequest([&far, noise, after](const Frame&) {
      far.Send(Concat({noise, Of(kAnswer), after}));
    });
  });

  ASSERT_EQ(m_link->Exchange(ReadRequest()).outcome, Outcome::kAnswered);
  // Receive the bytes after the answer, so that they have come before the link closes.
  EXPECT_EQ(ReceiveFrame(after.size()).between.size(), after.size());
  m_link.reset();

  const std::vector<Seen> expected = {
      {Kind::kLine, {}, 0},     {Kind::kSent, Of(ReadRequest()), 0},
      {Kind::kBytes, noise, 0}, {Kind::kFrame, Of(kAnswer), 0},
      {Kind::kBytes, after, 0},
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].kind, expected[i].kind) << i;
    EXPECT_EQ(Bytes(seen[i].bytes), expected[i].bytes) << i;
  }
}

// A frame still coming when the link closes is traced as the bytes it is.
TEST_F(ModuleLinkTest, TheObserverSeesAFrameCutShortWhenTheLinkCloses) {
  std::vector<Bytes> bytes;
  const Bytes stray = Hex("11");
  const Bytes half(kAnswer.begin(), kAnswer.begin() + 10);
  // By value: the far end's thread outlives this function's locals.
  Start([stray, half](FarEnd& far) {
    far.Send(Concat({stray, half}));
    Listen(far);
  });
  m_link->SetTrafficObserver([&bytes](const ModuleLink::Traffic& t) {
    if (t.kind == ModuleLink::Traffic::Kind::kBytes) bytes.emplace_back(t.bytes.begin(), t.bytes.end());
  });
  // The stray byte is traced as it is taken; the half frame, sent with it,
  // waits for its rest.
  const auto giveUp = Clock::now() + kPatience;
  while (bytes.empty() && Clock::now() < giveUp) {
    EXPECT_FALSE(m_link->Receive(Clock::now() + std::chrono::milliseconds(50)).frame.has_value());
  }
  const std::vector<Bytes> before = {stray};
  EXPECT_EQ(bytes, before);
  m_link.reset();
  const std::vector<Bytes> after = {stray, half};
  EXPECT_EQ(bytes, after);
}

}  // namespace
