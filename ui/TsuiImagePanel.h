#pragma once
// Shows a picture stretched over the whole panel and reports clicks; what
// the click handlers throw goes to the application's error report. The
// picture may come in several resolutions (NAME.png and NAME@2x.png, which
// QIcon pairs by itself); the one that fits the screen's pixel ratio is
// drawn, so a screen at twice the density shows a sharp picture.

#include <QIcon>
#include <QWidget>

class TsuiImagePanel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QIcon Picture READ Picture WRITE SetPicture)

 public:
  explicit TsuiImagePanel(QWidget* parent = nullptr);

  QIcon Picture() const { return picture_; }
  void SetPicture(const QIcon& picture);

 signals:
  // A left click: pressed and released inside the panel.
  void OnClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QIcon picture_;
  bool pressed_ = false;
};
