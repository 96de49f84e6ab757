// The clock panel: the time of day as 24-hour hours and minutes whatever the
// locale, so the window reads the same on Linux and on Windows (whose en-US
// locale has a 12-hour short format).

#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "app/MainUnit.h"
#include "tests/support/row_name.h"

namespace {

// Sets the default locale for one test, then puts the previous one back.
class ScopedLocale {
 public:
  explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~ScopedLocale() { QLocale::setDefault(m_previous); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  QLocale m_previous;
};

struct ClockCase {
  const char* name;
  QLocale locale;
};

class TheClock : public testing::TestWithParam<ClockCase> {};

TEST_P(TheClock, ShowsTwentyFourHourHoursAndMinutesAtStartAndAtEveryTick) {
  const ScopedLocale locale(GetParam().locale);
  const QRegularExpression hoursAndMinutes(QStringLiteral(R"(^([01]\d|2[0-3]):[0-5]\d$)"));
  TMainForm form;
  form.show();
  const QString atStart = form.suiStatusBar1->PanelText(2);
  EXPECT_TRUE(hoursAndMinutes.match(atStart).hasMatch()) << atStart.toStdString();
  form.suiStatusBar1->SetPanelText(2, QStringLiteral("stale"));
  emit form.tmr1->OnTimer();
  const QString afterTick = form.suiStatusBar1->PanelText(2);
  EXPECT_TRUE(hoursAndMinutes.match(afterTick).hasMatch()) << afterTick.toStdString();
  EXPECT_EQ(form.suiStatusBar1->PanelText(1), QString());  // an idle watch shows nothing
}

INSTANTIATE_TEST_SUITE_P(InEveryLocale, TheClock,
                         testing::Values(ClockCase{"en_US",
                                                   QLocale(QLocale::English, QLocale::UnitedStates)},
                                         ClockCase{"de_DE", QLocale(QLocale::German, QLocale::Germany)},
                                         ClockCase{"C", QLocale::c()}),
                         test_support::RowName<ClockCase>);

}  // namespace
