// An up-down spinner tied to a one-line edit box: two arrow buttons that move
// a position by one within [minimum, maximum] and show it in the edit box.
//
// The edit box's text is re-read whenever the position is needed (asked for,
// or before a step): a whole number within the range becomes the position;
// any other text leaves the last valid position, and stays shown until the
// next step. Text passing through while being typed is never read, so typing
// 300 does not leave 30 behind. The up and down arrow keys in the edit box act
// as the arrows. Steps stop at the limits.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace star290::app {

class up_down : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int minimum READ minimum WRITE set_minimum)
  Q_PROPERTY(int maximum READ maximum WRITE set_maximum)
  Q_PROPERTY(int position READ position WRITE set_position)

 public:
  explicit up_down(QWidget* parent = nullptr);

  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }
  int position() const;
  void set_minimum(int value);
  void set_maximum(int value);
  // Clamps into the range and shows the position in the edit box.
  void set_position(int value);

  // Ties the spinner to `edit`, which must outlive it; the edit box then
  // shows the position.
  void set_associate(QLineEdit* edit);
  QLineEdit* associate() const { return associate_; }

  // One step up (+1) or down (-1), as an arrow click does.
  void step(int delta);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Takes the edit box's text as the position when it is a valid one.
  void read_associate() const;
  void show_position();

  int minimum_ = 0;
  int maximum_ = 100;
  mutable int position_ = 0;
  QLineEdit* associate_ = nullptr;
  QToolButton* up_ = nullptr;
  QToolButton* down_ = nullptr;
};

}  // namespace star290::app
