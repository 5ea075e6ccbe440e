// The main window Main_form: every setting of a conversion run, the Start
// button that runs one on the window thread, the run's state and progress,
// and the fixed explanatory texts. The controls live in main_form.ui.
#pragma once

#include <QWidget>
#include <memory>

#include "app/form_view.h"
#include "app/window_services.h"
#include "window/window_logic.h"

namespace Ui {
class TMain_form;
}

namespace star290::app {

class TMain_form : public QWidget {
  Q_OBJECT

 public:
  // Creates the window with all controls in their initial state;
  // set_up_controls runs last. Needs the QApplication to exist.
  explicit TMain_form(window_services services = real_window_services(), QWidget* parent = nullptr);
  ~TMain_form() override;  // stops watching the keys

  // Whether start_conversion is executing a run (which processes window events).
  bool run_in_progress() const { return logic_.running(); }
  // How often the caption has changed since the window was made.
  int caption_changes() const { return view_.caption_changes(); }

 protected:
  // During a run the close is held back: the run ends at the end of its
  // current input file, and then the window closes.
  void closeEvent(QCloseEvent* event) override;

 private:
  void set_up_controls();
  void stop_watching_keys();

  void use_pixel_fonts();
  void place_on_screen();
  void set_up_folder_boxes();

  std::unique_ptr<Ui::TMain_form> ui_;
  window_services services_;
  form_view view_;
  window::window_logic logic_;
};

// The window's title for the standard error box: the program file's name
// without folder and extension ("star290-gui").
QString application_title();

}  // namespace star290::app
