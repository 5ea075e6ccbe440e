/*
 * Connects a conversion run to the window: the run calls in here, and each call reads controls,
 * changes them or passes on to the window's services. A full set of settings is taken by
 * settings(), and refresh later renews a few of its fields at fixed moments, so the controls may
 * change in between. Events processed during the run can set the shared closing flag, which the
 * key test and end_requested then report to the run.
 */
#include "app/window_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLocale>

#include "app/main_form.h"
#include "platform/local_time.h"
#include "ui_main_form.h"

namespace star290::app {
namespace {

std::string text_of(const QLineEdit* edit) { return edit->text().toStdString(); }
// The length is passed along because a string_view need not end in a null. Text crosses in both
// directions as UTF-8, so folder names outside ASCII survive.
QString qt_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// colour::window leaves the switch for the palette's base colour, looked up at each call so that
// it follows the current palette.
QColor qt_colour(colour c) {
  switch (c) {
    case colour::red:
      return Qt::red;
    case colour::black:
      return Qt::black;
    case colour::window:
      break;
  }
  return QApplication::palette().color(QPalette::Base);
}

}  // namespace

// Stores references only; closing_ refers to the owner's flag, so a change during the run is seen
// at the next call.
window_host::window_host(QWidget& window, Ui::TMain_form& ui, window_services& services,
                         const bool& closing)
    : window_(window), ui_(ui), services_(services), closing_(closing) {}

run_settings window_host::settings() const {
  run_settings now;
  now.tycho2 = ui_.Box_tycho2->isChecked();
  now.ucac4 = ui_.box_UCAC4->isChecked();
  now.tycho2_folder = text_of(ui_.Tycho2_catalogue);
  now.ucac4_folder = text_of(ui_.UCAC4_catalogue);
  // position() reads the spinner's edit box again, so a typed number counts without a step; text
  // that is no whole number in range yields the last valid position.
  now.spinner_position = ui_.UpDown1->position();
  now.magnitude_text = text_of(ui_.magedit);
  now.epoch_text = text_of(ui_.epoch1);
  // The first checked button wins.
  if (ui_.RadioButton1->isChecked())
    now.sorting = sort_choice::tenth;
  else if (ui_.RadioButton2->isChecked())
    now.sorting = sort_choice::one;
  else if (ui_.RadioButton3->isChecked())
    now.sorting = sort_choice::three;
  else
    now.sorting = sort_choice::none;
  now.short_records = ui_.short_record1->isChecked();
  now.abbreviation = text_of(ui_.abbreviation);
  now.power_down = ui_.powerdown_enabled->isChecked();
  return now;
}

// Only the fields of the given moment are overwritten. Sorting, epoch, magnitude, spinner
// position, record length and abbreviation belong to no moment and keep the values they had,
// whatever the controls show by now.
void window_host::refresh(run_settings& settings, settings_moment moment) {
  switch (moment) {
    case settings_moment::sweep:
      settings.tycho2 = ui_.Box_tycho2->isChecked();
      settings.ucac4 = ui_.box_UCAC4->isChecked();
      break;
    case settings_moment::input_file:
      settings.tycho2_folder = text_of(ui_.Tycho2_catalogue);
      settings.ucac4_folder = text_of(ui_.UCAC4_catalogue);
      break;
    case settings_moment::labelled_record:
      settings.tycho2 = ui_.Box_tycho2->isChecked();
      break;
    case settings_moment::completion:
      settings.power_down = ui_.powerdown_enabled->isChecked();
      break;
  }
}

void window_host::on_run_begun(const run_begun& event) { set_run_state(event.state_text); }

void window_host::on_epoch_checked(const epoch_checked& event) {
  // Changes one role in a copy of the palette, so the box's other colours stay as they are.
  QPalette palette = ui_.epoch1->palette();
  palette.setColor(QPalette::Base, qt_colour(event.epoch_colour));
  ui_.epoch1->setPalette(palette);
}

bool window_host::answer(const question& asked) {
  return services_.ask_yes_no(window_, qt_text(asked.text), qt_text(asked.caption));
}

void window_host::on_progress(const progress_shown& event) {
  // The UCAC4 form empties the status bar before it shows the text.
  if (event.status_cleared) ui_.StatusBar1->clearMessage();
  const QString text = qt_text(event.text);
  ui_.StatusBar1->showMessage(text);
  window_.setWindowTitle(text);
}

void window_host::on_input_skipped(const input_skipped& event) {
  // An empty caption means no change, so the title keeps its last text.
  if (!event.caption.empty()) window_.setWindowTitle(qt_text(event.caption));
}

void window_host::on_state(const state_shown& event) {
  set_run_state(event.text);
  // Without a background the label keeps the colours of the previous state.
  if (!event.background) return;
  QPalette palette = ui_.status1->palette();
  palette.setColor(QPalette::Window, qt_colour(*event.background));
  // The text stays readable on the pause's red and black.
  palette.setColor(QPalette::WindowText, *event.background == colour::window
                                             ? QApplication::palette().color(QPalette::WindowText)
                                             : QColor(Qt::white));
  ui_.status1->setPalette(palette);
}

void window_host::on_message(const run_message& event) {
  services_.show_message(window_, qt_text(event.text), qt_text(event.caption), event.icon);
}

// A power-off request replaces the completion box by a line in the status bar. The box waits for
// the user, so the state text set last appears only after it is closed. Outcomes other than
// completed change the state text at most.
void window_host::on_run_ended(const run_ended& event) {
  if (event.outcome == run_outcome::completed) {
    if (event.power_off_requested)
      ui_.StatusBar1->showMessage(qt_text(event.power_off_answer));
    else
      show_completion(qt_text(event.completion_text), qt_text(event.completion_caption));
  }
  if (!event.state_text.empty()) set_run_state(event.state_text);
}

void window_host::set_run_state(std::string_view text) { ui_.status1->setText(qt_text(text)); }

// The run occupies the window's thread, so clicks, repaints and a request to close are handled
// when it calls this.
void window_host::process_pending_events() { QCoreApplication::processEvents(); }

void window_host::show_completion(const QString& text, const QString& caption) {
  // set_output_folder must have been called before the run completes, as both this text and the
  // opening of the folder use its value.
  const QString details = "The star database and result.txt are in:\n" + output_folder_;
  if (!services_.show_completion(window_, text, caption, details)) return;
  // Without a file manager the press would otherwise do nothing at all.
  if (!services_.open_folder(output_folder_))
    services_.show_message(window_, "No program was found to open the folder:\n" + output_folder_,
                           application_title(), message_icon::warning);
}

bool window_host::key_held(control_key key) {
  // F4 ends the run at its next key test; F8 first ends a pause.
  if (closing_) return key != control_key::f7;
  return services_.key_held(key);
}

bool window_host::end_requested() { return closing_; }

void window_host::sleep_ms(int milliseconds) { services_.sleep_ms(milliseconds); }
void window_host::beep() { services_.beep(); }
std::string window_host::power_off() { return services_.power_off(); }

// Read directly from the platform, not through the services, so scripted services do not replace
// the clock.
local_time_texts window_host::local_time() { return read_local_time(); }

std::string window_host::decimal_separator() {
  // Asks for the system's locale, not the program's default one; a German system gives ",".
  return QLocale::system().decimalPoint().toStdString();
}

}  // namespace star290::app
