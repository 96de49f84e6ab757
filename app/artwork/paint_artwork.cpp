// Paints the window's pictures: the module board shown beside the settings
// and the logo, each at the size of its panel (NAME.png) and at twice that
// (NAME@2x.png, for screens with a pixel ratio of 2), and the application
// icon at the sizes a desktop asks for (iconN.png), and the same icons in one
// Windows icon file (vesk7t.ico, the window program's icon resource). Run it to regenerate the
// PNG files in app/pictures (they are committed, so a build does not depend
// on the fonts of the machine that builds it):
//
//   QT_QPA_PLATFORM=offscreen <build>/app/artwork/vesk7t-artwork app/pictures

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSize>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <cstdio>
#include <vector>

#include "ui/skin.h"

namespace {

// The gold of the board's plated pads and the blue of the logo.
QColor Gold() { return {214, 176, 84}; }
QColor LogoBlue(int alpha = 255) { return {30, 90, 160, alpha}; }

QFont Sans(int pixels, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// A half-round, gold-plated pad on the board's edge.
void EdgePad(QPainter& p, const QPointF& centre, bool vertical) {
  p.setPen(Qt::NoPen);
  p.setBrush(Gold());
  const QRectF pad = vertical ? QRectF(centre.x() - 9, centre.y() - 7, 18, 14)
                              : QRectF(centre.x() - 7, centre.y() - 9, 14, 18);
  p.drawRoundedRect(pad, 3, 3);
  p.setBrush(QColor(40, 40, 40));
  p.drawEllipse(centre, 3.5, 3.5);
}

// The board and the logo are drawn in these coordinates and stretched over
// their panels (img1 131 x 121, img2 135 x 61) times the pixel ratio.
constexpr QSize kBoardDrawing(378, 379);
constexpr QSize kBoardPanel(131, 121);
constexpr QSize kLogoDrawing(110, 50);
constexpr QSize kLogoPanel(135, 61);

// A blank picture for a panel of `panel` pixels at pixel ratio `ratio`.
QImage Blank(QSize panel, int ratio) {
  QImage image(panel * ratio, QImage::Format_RGB32);
  image.fill(skin::Surface());
  return image;
}

// Lets `p` paint in the coordinates of `drawing`, stretched over its picture.
void Stretch(QPainter& p, QSize drawing) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QSize picture(p.device()->width(), p.device()->height());
  p.scale(qreal(picture.width()) / drawing.width(), qreal(picture.height()) / drawing.height());
}

QImage Board(int ratio) {
  QImage image = Blank(kBoardPanel, ratio);
  QPainter p(&image);
  Stretch(p, kBoardDrawing);

  // Shadow, then the green board.
  const QRectF board(34, 40, 300, 300);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 40));
  p.drawRoundedRect(board.translated(6, 7), 10, 10);
  QLinearGradient green(board.topLeft(), board.bottomRight());
  green.setColorAt(0.0, QColor(34, 120, 64));
  green.setColorAt(1.0, QColor(18, 84, 44));
  p.setBrush(green);
  p.drawRoundedRect(board, 10, 10);

  // Copper traces under the solder mask.
  p.setPen(QPen(QColor(60, 150, 90), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 6; ++i) {
    const qreal y = 236 + i * 14;
    QPainterPath trace;
    trace.moveTo(100, y);
    trace.lineTo(130, y);
    trace.lineTo(146, y - 16);
    trace.lineTo(168, y - 16);
    p.drawPath(trace);
  }

  // Castellated pads down both sides.
  for (int i = 0; i < 8; ++i) {
    EdgePad(p, QPointF(board.left(), 80 + i * 32), true);
    EdgePad(p, QPointF(board.right(), 80 + i * 32), true);
  }

  // The shielding can over the radio.
  const QRectF can(176, 80, 130, 130);
  QLinearGradient metal(can.topLeft(), can.bottomRight());
  metal.setColorAt(0.0, QColor(236, 238, 240));
  metal.setColorAt(0.5, QColor(196, 200, 206));
  metal.setColorAt(1.0, QColor(226, 228, 232));
  p.setPen(QPen(QColor(140, 144, 150), 2));
  p.setBrush(metal);
  p.drawRoundedRect(can, 4, 4);
  p.setPen(QColor(70, 74, 80));
  p.setFont(Sans(20, true));
  p.drawText(can.adjusted(0, 18, 0, -60), Qt::AlignCenter, QStringLiteral("Vesk_7T"));
  p.setFont(Sans(15, false));
  p.drawText(can.adjusted(0, 62, 0, -30), Qt::AlignCenter, QStringLiteral("433 MHz"));
  p.setFont(Sans(11, false));
  p.drawText(can.adjusted(0, 92, 0, -8), Qt::AlignCenter, QStringLiteral("SUB-GHz RF"));

  // Microcontroller with its legs.
  const QRectF chip(106, 112, 52, 52);
  p.setPen(QPen(QColor(190, 190, 190), 2));
  for (int i = 0; i < 6; ++i) {
    const qreal o = chip.top() + 6 + i * 8;
    p.drawLine(QPointF(chip.left() - 6, o), QPointF(chip.left(), o));
    p.drawLine(QPointF(chip.right(), o), QPointF(chip.right() + 6, o));
    const qreal h = chip.left() + 6 + i * 8;
    p.drawLine(QPointF(h, chip.top() - 6), QPointF(h, chip.top()));
    p.drawLine(QPointF(h, chip.bottom()), QPointF(h, chip.bottom() + 6));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(36, 36, 40));
  p.drawRect(chip);
  p.setBrush(QColor(70, 70, 76));
  p.drawEllipse(QPointF(chip.left() + 9, chip.top() + 9), 3, 3);

  // Crystal and a few small parts.
  p.setBrush(QColor(200, 204, 210));
  p.setPen(QPen(QColor(120, 124, 130), 1));
  p.drawRoundedRect(QRectF(190, 232, 40, 18), 8, 8);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 5; ++i) {
    p.setBrush(QColor(150, 110, 70));
    p.drawRect(QRectF(240 + i * 14, 236, 8, 14));
    p.setBrush(QColor(210, 210, 210));
    p.drawRect(QRectF(240 + i * 14, 236, 8, 3));
    p.drawRect(QRectF(240 + i * 14, 247, 8, 3));
  }
  p.setBrush(QColor(230, 60, 40));
  p.drawEllipse(QPointF(286, 290), 6, 6);

  // The antenna connector at the top edge, with its coil.
  p.setBrush(Gold());
  p.drawRect(QRectF(166, 22, 36, 28));
  p.setPen(QPen(QColor(184, 140, 60), 3));
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 6; ++i) p.drawEllipse(QRectF(172, 2 + i * 3.5, 24, 8));

  // Pin names along the left edge, in white silk-screen.
  p.setPen(Qt::white);
  p.setFont(Sans(12, true));
  const char* const pins[] = {"VCC", "GND", "TXD", "RXD", "AUX", "SET", "RST", "NC"};
  for (int i = 0; i < 8; ++i) {
    p.drawText(QRectF(board.left() + 14, 72 + i * 32, 60, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromLatin1(pins[i]));
  }
  // Mounting holes.
  p.setPen(QPen(Gold(), 3));
  p.setBrush(skin::Surface());
  p.drawEllipse(QPointF(board.left() + 24, board.top() + 20), 7, 7);
  p.drawEllipse(QPointF(board.right() - 24, board.bottom() - 20), 7, 7);
  p.end();
  return image;
}

QImage Logo(int ratio) {
  QImage image = Blank(kLogoPanel, ratio);
  QPainter p(&image);
  Stretch(p, kLogoDrawing);

  // Radio waves leaving a dot on the left.
  p.setPen(Qt::NoPen);
  p.setBrush(LogoBlue());
  p.drawEllipse(QPointF(12, 25), 4, 4);
  p.setBrush(Qt::NoBrush);
  for (int i = 1; i <= 3; ++i) {
    p.setPen(QPen(LogoBlue(255 - i * 50), 2.2, Qt::SolidLine, Qt::RoundCap));
    const qreal r = 4 + i * 5;
    p.drawArc(QRectF(12 - r, 25 - r, 2 * r, 2 * r), -50 * 16, 100 * 16);
  }

  p.setPen(QColor(24, 60, 110));
  p.setFont(Sans(16, true));
  p.drawText(QRectF(29, 4, 80, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vesk_7T"));
  p.setPen(QColor(90, 110, 130));
  p.setFont(Sans(9, false));
  p.drawText(QRectF(30, 31, 80, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("radio modules"));
  p.setPen(QPen(LogoBlue(), 1.5));
  p.drawLine(QPointF(30, 30), QPointF(100, 30));
  p.end();
  return image;
}

// The hicolor sizes the desktop entry's icon is installed at.
constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

QImage Icon(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);

  QLinearGradient face(0, 0, 0, 32);
  face.setColorAt(0.0, QColor(70, 140, 210));
  face.setColorAt(1.0, QColor(24, 76, 140));
  p.setPen(QPen(QColor(16, 50, 96), 1));
  p.setBrush(face);
  p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);

  // An antenna mast with waves on both sides.
  p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(16, 14), QPointF(16, 27));
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(16, 12), 2.2, 2.2);
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(9, 5, 14, 14), 35 * 16, 110 * 16);
  p.drawArc(QRectF(9, 5, 14, 14), 215 * 16, 110 * 16);
  p.drawArc(QRectF(4, 0, 24, 24), 40 * 16, 100 * 16);
  p.drawArc(QRectF(4, 0, 24, 24), 220 * 16, 100 * 16);
  return image;
}

bool Save(const QImage& image, const QDir& dir, const QString& name) {
  const QString path = dir.filePath(name);
  if (image.save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

// A Windows icon file holding `images` (square, 256 pixels at most) as PNG
// entries, which every Windows since Vista reads at any size.
QByteArray IconFile(const std::vector<QImage>& images) {
  QByteArray file;
  const auto put16 = [&file](int v) { file.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
  const auto put32 = [&](qsizetype v) {
    put16(int(v & 0xFFFF));
    put16(int((v >> 16) & 0xFFFF));
  };
  std::vector<QByteArray> pngs;
  for (const QImage& image : images) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    pngs.push_back(png);
  }
  put16(0);  // reserved
  put16(1);  // an icon, not a cursor
  put16(int(images.size()));
  qsizetype offset = 6 + 16 * qsizetype(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = images[i].width();
    file.append(char(size >= 256 ? 0 : size)).append(char(size >= 256 ? 0 : size));  // 0 means 256
    file.append(char(0)).append(char(0));  // no palette, reserved
    put16(1);                              // colour planes
    put16(32);                             // bits per pixel
    put32(pngs[i].size());
    put32(offset);
    offset += pngs[i].size();
  }
  for (const QByteArray& png : pngs) file.append(png);
  return file;
}

bool SaveFile(const QByteArray& bytes, const QDir& dir, const QString& name) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-DIRECTORY\n", argv[0]);
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  bool ok = true;
  for (const int ratio : {1, 2}) {
    const QString suffix = ratio == 1 ? QStringLiteral(".png") : QStringLiteral("@%1x.png").arg(ratio);
    ok = Save(Board(ratio), dir, QStringLiteral("board") + suffix) && ok;
    ok = Save(Logo(ratio), dir, QStringLiteral("logo") + suffix) && ok;
  }
  std::vector<QImage> icons;
  for (const int size : kIconSizes) {
    icons.push_back(Icon(size));
    ok = Save(icons.back(), dir, QStringLiteral("icon%1.png").arg(size)) && ok;
  }
  ok = SaveFile(IconFile(icons), dir, QStringLiteral("vesk7t.ico")) && ok;
  return ok ? 0 : 1;
}
