#pragma once
// The skinned surface of a frameless window: it fills the window's client
// area, draws the title bar (application icon, caption, a window-menu button
// and a close button) and a one-pixel border, moves the window when the title
// bar is dragged, and gives its controls the skin's colour and font.

#include <QColor>
#include <QPalette>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "ui/bordered.h"

class QMenu;
class TitleBarButton;

class TsuiForm : public Bordered<QWidget> {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QColor Color READ Color WRITE SetColor)
  Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)
  Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
  Q_PROPERTY(int FontHeight READ FontHeight WRITE SetFontHeight)
  Q_PROPERTY(QString TitleFontName READ TitleFontName WRITE SetTitleFontName)
  Q_PROPERTY(int TitleFontHeight READ TitleFontHeight WRITE SetTitleFontHeight)

 public:
  static constexpr int kTitleBarHeight = 23;
  static constexpr int kButtonTop = 2;

  explicit TsuiForm(QWidget* parent = nullptr);

  // The caption is the window's title.
  QString Caption() const;
  void SetCaption(const QString& caption);

  // The surface's colour is its palette's window colour, which the controls
  // that draw no background of their own show too.
  QColor Color() const { return palette().color(QPalette::Window); }
  void SetColor(const QColor& color);

  // The font of the controls, by design family name and height in pixels.
  QString FontName() const { return m_fontName; }
  void SetFontName(const QString& name);
  int FontHeight() const { return m_fontHeight; }
  void SetFontHeight(int pixels);
  // The caption's font on the title bar; always bold.
  QString TitleFontName() const { return m_titleFontName; }
  void SetTitleFontName(const QString& name);
  int TitleFontHeight() const { return m_titleFontHeight; }
  void SetTitleFontHeight(int pixels);
  QFont TitleFont() const;

  QRect TitleBarRect() const { return {0, 0, width(), kTitleBarHeight}; }
  TitleBarButton* ControlBoxButton() const { return m_controlBox; }
  TitleBarButton* CloseButton() const { return m_close; }
  // The window menu the control-box button opens (Minimise, Close).
  QMenu* WindowMenu() const { return m_windowMenu; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void ApplyFont();
  void PlaceButtons();
  void WatchWindow();
  void ShowWindowMenu(const QPoint& globalPos);

  QString m_fontName = QStringLiteral("MS Sans Serif");
  int m_fontHeight = 11;
  QString m_titleFontName = QStringLiteral("Tahoma");
  int m_titleFontHeight = 11;

  TitleBarButton* m_controlBox = nullptr;
  TitleBarButton* m_close = nullptr;
  QMenu* m_windowMenu = nullptr;
  QWidget* m_border = nullptr;
  QWidget* m_watchedWindow = nullptr;
  bool m_dragging = false;
  QPoint m_dragOffset;
};
