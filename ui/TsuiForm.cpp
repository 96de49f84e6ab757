/*
 * Paints a skinned window surface with its own title bar (icon, caption, control-box and close
 * buttons) and a border. The border is drawn by an overlay child kept above every other control.
 * The constructor builds the buttons, the window menu and the overlay, then applies colour and
 * font; PlaceButtons repositions them on each resize. Title and icon changes of the form's
 * top-level window reach the title bar through an event filter, which WatchWindow moves when the
 * form is reparented. Dragging the title bar moves the window, through the window manager when it
 * accepts, otherwise by following the mouse.
 */
#include "ui/TsuiForm.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QIcon>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <functional>
#include <utility>

#include "ui/skin.h"
#include "ui/title_bar_button.h"

namespace {

// Draws the window's border above every control, so that controls placed on
// the window's edge (the status bar, a picture at x = -1) do not hide it.
class BorderOverlay : public QWidget {
 public:
  using DrawBorder = std::function<void(QPainter&, const QRect&)>;

  BorderOverlay(DrawBorder draw, QWidget* parent) : QWidget(parent), m_draw(std::move(draw)) {
    // Mouse events pass through the overlay, so clicks on controls under the border still reach
    // them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The overlay takes no focus, so tabbing never stops on it.
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    // It draws into the overlay's whole rectangle, which PlaceButtons keeps equal to the form's.
    m_draw(painter, rect());
  }

 private:
  DrawBorder m_draw;
};

constexpr int kIconSize = 16;
// Pixels between the control box and the close button.
constexpr int kButtonGap = 2;
// Pixels between the close button and the form's right edge.
constexpr int kRightMargin = 3;

}  // namespace

TsuiForm::TsuiForm(QWidget* parent) : Bordered(parent) {
  // Created here, not in the initialiser list: adding a child calls
  // childEvent, which must see the members not yet created as null.
  m_controlBox = new TitleBarButton(TitleBarButton::Kind::ControlBox, this);
  m_close = new TitleBarButton(TitleBarButton::Kind::Close, this);
  m_windowMenu = new QMenu(this);
  // The overlay is created after the buttons, so it already lies above them. childEvent raises it
  // for children added later.
  m_border = new BorderOverlay(
      [this](QPainter& painter, const QRect& frame) { DrawBorder(painter, frame); }, this);
  // The menu actions and the close button act on window(), which is another widget when the form
  // is embedded.
  m_windowMenu->addAction(QStringLiteral("Minimise"), this, [this] { window()->showMinimized(); });
  m_windowMenu->addSeparator();
  m_windowMenu->addAction(QStringLiteral("Close"), this, [this] { window()->close(); });
  connect(m_close, &QAbstractButton::clicked, this, [this] { window()->close(); });
  connect(m_controlBox, &QAbstractButton::clicked, this,
          [this] { ShowWindowMenu(m_controlBox->mapToGlobal(QPoint(0, m_controlBox->height()))); });
  // Colour, font, button positions and the window filter are all set up before the form is first
  // shown.
  SetColor(skin::Surface());
  ApplyFont();
  PlaceButtons();
  WatchWindow();
}

// The caption is the top-level window's title, so an embedded form shows and sets its host's
// title.
QString TsuiForm::Caption() const { return window()->windowTitle(); }

void TsuiForm::SetCaption(const QString& caption) { window()->setWindowTitle(caption); }

void TsuiForm::SetColor(const QColor& color) {
  // Text on the surface is black.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, color);
  // Window and Button both take the colour, so children that inherit the palette share the
  // surface.
  pal.setColor(QPalette::Button, color);
  pal.setColor(QPalette::WindowText, Qt::black);
  pal.setColor(QPalette::ButtonText, Qt::black);
  pal.setColor(QPalette::Text, Qt::black);
  setPalette(pal);
  update();
}

void TsuiForm::SetFontName(const QString& name) {
  m_fontName = name;
  ApplyFont();
}

void TsuiForm::SetFontHeight(int pixels) {
  m_fontHeight = pixels;
  ApplyFont();
}

void TsuiForm::SetTitleFontName(const QString& name) {
  m_titleFontName = name;
  // Only the title bar is repainted; TitleFont builds the font anew on each paint.
  update(TitleBarRect());
}

void TsuiForm::SetTitleFontHeight(int pixels) {
  m_titleFontHeight = pixels;
  update(TitleBarRect());
}

QFont TsuiForm::TitleFont() const {
  // The title font is always bold.
  return skin::DesignFont(m_titleFontName, m_titleFontHeight, /*bold=*/true);
}

void TsuiForm::ApplyFont() { setFont(skin::DesignFont(m_fontName, m_fontHeight)); }

void TsuiForm::PlaceButtons() {
  // Example: on a 300-pixel-wide form the close button starts at 300 - 3 - kSize. The control box
  // starts a further kSize + 2 pixels to the left.
  const int closeLeft = width() - kRightMargin - TitleBarButton::kSize;
  m_close->move(closeLeft, kButtonTop);
  m_controlBox->move(closeLeft - kButtonGap - TitleBarButton::kSize, kButtonTop);
  m_border->setGeometry(rect());
  // Raised again so the overlay stays above every sibling.
  m_border->raise();
}

void TsuiForm::WatchWindow() {
  QWidget* top = window();
  // Repeated ParentChange events with the same top-level window do nothing, so the filter is never
  // installed twice.
  if (top == m_watchedWindow) return;
  if (m_watchedWindow != nullptr) m_watchedWindow->removeEventFilter(this);
  // A form that is its own top-level window gets its title events through changeEvent, so it
  // watches no other window.
  m_watchedWindow = top == this ? nullptr : top;
  if (m_watchedWindow != nullptr) m_watchedWindow->installEventFilter(this);
}

void TsuiForm::ShowWindowMenu(const QPoint& globalPos) { m_windowMenu->popup(globalPos); }

void TsuiForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceButtons();
}

void TsuiForm::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  // Keep the border above controls added later (the form resource adds them
  // after this surface exists).
  if (event->added() && m_border != nullptr && event->child() != m_border) m_border->raise();
}

void TsuiForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Reparenting can give the form another top-level window, so the filter moves with it.
  if (event->type() == QEvent::ParentChange) WatchWindow();
  if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::WindowIconChange) {
    update(TitleBarRect());
  }
}

bool TsuiForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_watchedWindow &&
      (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::WindowIconChange)) {
    update(TitleBarRect());
  }
  // The filter only watches; the event still goes on to the window.
  return QWidget::eventFilter(watched, event);
}

void TsuiForm::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The whole dirty rectangle is filled first, including any part of the title bar, which the band
  // then covers.
  painter.fillRect(event->rect(), Color());

  // Title bar: a lit band with a darker lower half, drawn across the top;
  // only when it is to be repainted, since its caption is laid out anew.
  const QRect bar = TitleBarRect();
  if (!event->region().intersects(bar)) return;
  // The gradient runs from y 0 to the bar's height, with a sharp step between 0.45 and 0.55 that
  // darkens the lower half.
  QLinearGradient band(0, 0, 0, kTitleBarHeight);
  band.setColorAt(0.0, QColor(120, 156, 196));
  band.setColorAt(0.45, QColor(78, 116, 162));
  band.setColorAt(0.55, QColor(58, 94, 140));
  band.setColorAt(1.0, QColor(44, 74, 116));
  painter.fillRect(bar, band);
  painter.setPen(QColor(164, 192, 224));
  // A light line one pixel below the top, inset one pixel at each side, gives the band a
  // highlight.
  painter.drawLine(bar.left() + 1, 1, bar.right() - 1, 1);

  int textLeft = 6;
  const QIcon icon = window()->windowIcon();
  if (!icon.isNull()) {
    // This centres the icon vertically: in a bar 24 pixels high it would start at (24 - 16) / 2 =
    // 4.
    const int top = (kTitleBarHeight - kIconSize) / 2;
    icon.paint(&painter, QRect(4, top, kIconSize, kIconSize));
    // With an icon the text starts at 4 + 16 + 5 = 25, instead of 6.
    textLeft = 4 + kIconSize + 5;
  }

  const QFont titleFont = TitleFont();
  painter.setFont(titleFont);
  painter.setPen(Qt::white);
  // The caption area ends 4 pixels before the control box, so a long title never runs under the
  // buttons.
  const QRect textArea(textLeft, 0, m_controlBox->x() - 4 - textLeft, kTitleBarHeight);
  // The caption is elided using the metrics of the same font it is drawn with.
  const QString caption = QFontMetrics(titleFont).elidedText(Caption(), Qt::ElideRight, textArea.width());
  painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, caption);
}

void TsuiForm::mousePressEvent(QMouseEvent* event) {
  // Only a left press inside the title bar starts a move; every other press goes to the base
  // class.
  if (event->button() != Qt::LeftButton || !TitleBarRect().contains(event->position().toPoint())) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  QWindow* handle = window()->windowHandle();
  // The window manager moves the window where it can; otherwise we do.
  if (handle != nullptr && handle->startSystemMove()) return;
  m_dragging = true;
  // Example: a press at 500,300 with the window at 400,280 keeps the offset 100,20. A move to
  // 520,310 then puts the window at 420,290.
  m_dragOffset = event->globalPosition().toPoint() - window()->pos();
}

void TsuiForm::mouseMoveEvent(QMouseEvent* event) {
  // No fallback drag is running when none was started or the window manager took the move, so the
  // move goes to the base class.
  if (!m_dragging) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  event->accept();
  window()->move(event->globalPosition().toPoint() - m_dragOffset);
}

void TsuiForm::mouseReleaseEvent(QMouseEvent* event) {
  // Only the left button's release ends the drag. Other releases go to the base class, and the
  // drag goes on.
  if (m_dragging && event->button() == Qt::LeftButton) {
    m_dragging = false;
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void TsuiForm::contextMenuEvent(QContextMenuEvent* event) {
  // A right-click on the title bar opens the same window menu as the control box, at the cursor.
  if (!TitleBarRect().contains(event->pos())) {
    QWidget::contextMenuEvent(event);
    return;
  }
  event->accept();
  ShowWindowMenu(event->globalPos());
}
