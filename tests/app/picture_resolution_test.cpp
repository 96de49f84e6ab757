// The window's pictures are drawn pixel for pixel from the resolution made
// for the screen's pixel ratio: at ratio 1 from NAME.png, at ratio 2
// (QT_SCALE_FACTOR=2, the app_hidpi_tests program) from NAME@2x.png, never
// a smaller picture blown up. The window icon comes at every desktop size.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/MainUnit.h"
#include "tests/support/row_name.h"

namespace {

QImage Plain(QImage image) {
  image.setDevicePixelRatio(1.0);
  return image.convertToFormat(QImage::Format_RGB32);
}

struct PictureCase {
  const char* name;
  TsuiImagePanel* TMainForm::*panel;
};

class PictureResolutionTest : public testing::TestWithParam<PictureCase> {
 protected:
  TMainForm m_form;
};

TEST_P(PictureResolutionTest, ThePanelShowsThePictureMadeForTheScreensPixelRatio) {
  TsuiImagePanel* panel = m_form.*GetParam().panel;
  const qreal ratio = panel->devicePixelRatioF();
  ASSERT_TRUE(ratio == 1.0 || ratio == 2.0) << ratio;
  const QString file = QStringLiteral(":/vesk7t/%1%2.png")
                           .arg(QLatin1String(GetParam().name))
                           .arg(ratio == 2.0 ? QStringLiteral("@2x") : QString());
  const QImage drawn(file);
  ASSERT_FALSE(drawn.isNull()) << file.toStdString();
  // Each picture is made at the size of its panel times the ratio.
  EXPECT_EQ(drawn.size(), panel->size() * ratio);

  const QPixmap shown = panel->grab();
  EXPECT_EQ(shown.devicePixelRatio(), ratio);
  EXPECT_EQ(Plain(shown.toImage()), Plain(drawn)) << file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureResolutionTest,
                         testing::Values(PictureCase{"logo", &TMainForm::img2},
                                         PictureCase{"board", &TMainForm::img1}),
                         test_support::RowName<PictureCase>);

TEST(WindowIconTest, ComesAtEveryDesktopSize) {
  TMainForm form;
  const QIcon icon = form.windowIcon();
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    EXPECT_EQ(icon.pixmap(QSize(size, size), 1.0).size(), QSize(size, size)) << size;
    EXPECT_EQ(Plain(icon.pixmap(QSize(size, size), 1.0).toImage()),
              Plain(QImage(QStringLiteral(":/vesk7t/icon%1.png").arg(size))))
        << size;
  }
}

}  // namespace
