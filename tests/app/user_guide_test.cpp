// Which copy of the user guide the logo opens: the installed one beside the
// program, else the source tree's for a program inside its build tree, else
// none (the window then opens the maker's address).

#include "app/user_guide.h"
#include "tests/support/row_name.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

struct GuideCase {
  const char* name;
  const char* programDir;  // relative to the scratch directory
  bool installed;          // usr/share/doc/vesk7t/user-guide.html exists
  bool inSource;           // src/docs/user-guide.html exists
  const char* expected;    // relative to the scratch directory; "" for none
};

class FindUserGuideTest : public testing::TestWithParam<GuideCase> {
 protected:
  void Touch(const QString& relative) {
    ASSERT_TRUE(QDir(m_scratch.path()).mkpath(QFileInfo(relative).path()));
    QFile file(Path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QString Path(const QString& relative) const { return QDir(m_scratch.path()).filePath(relative); }

  QTemporaryDir m_scratch;
};

TEST_P(FindUserGuideTest, PicksTheCopyThatBelongsToThisProgram) {
  const GuideCase& c = GetParam();
  ASSERT_TRUE(m_scratch.isValid());
  for (const char* dir : {"usr/bin", "build/app", "build-other/app", "src/docs"}) {
    ASSERT_TRUE(QDir(m_scratch.path()).mkpath(QString::fromLatin1(dir)));
  }
  if (c.installed) Touch(QStringLiteral("usr/share/doc/vesk7t/user-guide.html"));
  if (c.inSource) Touch(QStringLiteral("src/docs/user-guide.html"));

  const UserGuidePlaces places{
      Path(QString::fromLatin1(c.programDir)), QStringLiteral("../share/doc/vesk7t/user-guide.html"),
      Path(QStringLiteral("build")), Path(QStringLiteral("src/docs/user-guide.html"))};
  const QString expected = *c.expected == '\0'
                               ? QString()
                               : QFileInfo(Path(QString::fromLatin1(c.expected))).canonicalFilePath();
  EXPECT_EQ(FindUserGuide(places), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Places, FindUserGuideTest,
    testing::Values(GuideCase{"Installed", "usr/bin", true, true, "usr/share/doc/vesk7t/user-guide.html"},
                    GuideCase{"InstalledWithoutTheGuide", "usr/bin", false, true, ""},
                    GuideCase{"InTheBuildTree", "build/app", false, true, "src/docs/user-guide.html"},
                    GuideCase{"InTheBuildTreeWithoutTheGuide", "build/app", false, false, ""},
                    // A directory whose name merely starts like the build tree's is not in it.
                    GuideCase{"BesideTheBuildTree", "build-other/app", false, true, ""}),
    test_support::RowName<GuideCase>);

}  // namespace
