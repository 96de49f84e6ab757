#pragma once
// Shows a picture stretched over the whole panel and reports clicks; what
// the click handlers throw goes to the application's error report. The
// picture may come in several resolutions (NAME.png and NAME@2x.png, which
// QIcon pairs by itself); the one that fits the screen's pixel ratio is
// drawn, so a screen at twice the density shows a sharp picture. It is a
// button without a face: the picture is its icon, and a click is a button's
// (a left press and release inside the panel).

#include <QAbstractButton>
#include <QIcon>

class TsuiImagePanel : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(QIcon Picture READ Picture WRITE SetPicture)

 public:
  explicit TsuiImagePanel(QWidget* parent = nullptr);

  QIcon Picture() const { return icon(); }
  void SetPicture(const QIcon& picture) { setIcon(picture); }

 signals:
  void OnClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
};
