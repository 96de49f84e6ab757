#pragma once
// A push button in the skin's look; OnClick is raised for every click, and
// what its handlers throw goes to the application's error report. With the
// focus, Enter and Return press it as Space does.

#include <QPushButton>
#include <QString>

class TsuiButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

 public:
  explicit TsuiButton(QWidget* parent = nullptr);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }

 signals:
  void OnClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
