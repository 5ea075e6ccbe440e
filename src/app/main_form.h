// The main window Main_form: every setting of a conversion run, the Start
// button that runs one on the window thread, the run's state and progress,
// and the fixed explanatory texts. The controls live in main_form.ui.
#pragma once

#include <QWidget>
#include <exception>
#include <memory>
#include <string>

#include "app/window_services.h"

namespace Ui {
class TMain_form;
}

namespace star290::app {

class window_host;

class TMain_form : public QWidget {
  Q_OBJECT

 public:
  // Creates the window with all controls in their initial state;
  // set_up_controls runs last. Needs the QApplication to exist.
  explicit TMain_form(window_services services = real_window_services(), QWidget* parent = nullptr);
  ~TMain_form() override;  // stops watching the keys

  // Whether start_conversion is executing a run (which processes window events).
  bool run_in_progress() const { return running_; }

 protected:
  // During a run the close is held back: the run ends at the end of its
  // current input file, and then the window closes.
  void closeEvent(QCloseEvent* event) override;

 private:
  void set_up_controls();
  void stop_watching_keys();
  // Both catalogue boxes: the abbreviation becomes "tyc" with Tycho-2, else "uc4".
  void abbreviation_follows_tycho2();
  // Start conversion (Button1): one run, unless one is already going.
  void start_conversion();

  void use_pixel_fonts();
  void place_on_screen();
  void set_up_folder_boxes();
  // The output folder as a path (UTF-8), made when it is missing.
  std::string database_folder();
  void show_error_box(const std::exception& error);

  std::unique_ptr<Ui::TMain_form> ui_;
  window_services services_;
  bool running_ = false;
  bool close_requested_ = false;
  std::unique_ptr<window_host> host_;
};

// The window's title for the standard error box: the program file's name
// without folder and extension ("star290-gui").
QString application_title();

}  // namespace star290::app
