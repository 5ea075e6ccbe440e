/*
 * Keeps a number within a range and mirrors it in an edit box the user can also type into. Arrow
 * clicks and the Up and Down keys both end in step, which first takes over the typed text, then
 * moves, clamps and writes the result back. Changing a limit clamps the stored position without
 * reading the text first.
 */
#include "app/up_down.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

namespace star290::app {
namespace {

QToolButton* arrow_button(QWidget* parent, Qt::ArrowType arrow) {
  auto* button = new QToolButton(parent);
  button->setArrowType(arrow);
  // A held arrow keeps sending clicked, hence keeps stepping.
  button->setAutoRepeat(true);
  // The edit box keeps the focus, as with the arrow keys.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

up_down::up_down(QWidget* parent)
    : QWidget(parent),
      up_(arrow_button(this, Qt::UpArrow)),
      down_(arrow_button(this, Qt::DownArrow)) {
  connect(up_, &QToolButton::clicked, this, [this] { step(1); });
  connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
}

void up_down::set_minimum(int value) {
  minimum_ = value;
  // The other limit gives way, as std::clamp needs minimum <= maximum: with 0 to 100,
  // set_minimum(150) makes the range 150 to 150 and the position 150.
  maximum_ = std::max(maximum_, minimum_);
  set_position(position_);
}

void up_down::set_maximum(int value) {
  maximum_ = value;
  minimum_ = std::min(minimum_, maximum_);
  set_position(position_);
}

int up_down::position() const {
  read_associate();
  return position_;
}

void up_down::set_position(int value) {
  position_ = std::clamp(value, minimum_, maximum_);
  show_position();
}

void up_down::set_associate(QLineEdit* edit) {
  if (associate_ != nullptr) associate_->removeEventFilter(this);
  associate_ = edit;
  if (associate_ == nullptr) return;
  associate_->installEventFilter(this);
  show_position();
}

// With 42 typed over a position of 7, a step up gives 43, not 8.
void up_down::step(int delta) { set_position(position() + delta); }

bool up_down::eventFilter(QObject* watched, QEvent* event) {
  if (watched == associate_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      step(key == Qt::Key_Up ? 1 : -1);
      // Consumes the key, so the edit box does not handle it too.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void up_down::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int upper = height() / 2;
  up_->setGeometry(0, 0, width(), upper);
  down_->setGeometry(0, upper, width(), height() - upper);
}

// Const because position() calls it, which is why position_ is mutable.
void up_down::read_associate() const {
  if (associate_ == nullptr) return;
  bool whole = false;
  const int value = associate_->text().trimmed().toInt(&whole, 10);
  if (whole && value >= minimum_ && value <= maximum_) position_ = value;
}

void up_down::show_position() {
  if (associate_ == nullptr) return;
  const QString text = QString::number(position_);
  // Setting equal text again would needlessly move the cursor and clear the undo history.
  if (associate_->text() != text) associate_->setText(text);
}

}  // namespace star290::app
