#pragma once
// Shows a picture stretched over the whole panel and reports clicks; what
// the click handlers throw goes to the application's error report.

#include <QPixmap>
#include <QWidget>

class TsuiImagePanel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QPixmap Picture READ Picture WRITE SetPicture)

 public:
  explicit TsuiImagePanel(QWidget* parent = nullptr);

  QPixmap Picture() const { return picture_; }
  void SetPicture(const QPixmap& picture);

 signals:
  // A left click: pressed and released inside the panel.
  void OnClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPixmap picture_;
  bool pressed_ = false;
};
