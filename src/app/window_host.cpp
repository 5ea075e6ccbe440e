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
QString qt_text(const std::string& text) { return QString::fromStdString(text); }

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

window_host::window_host(QWidget& window, Ui::TMain_form& ui, window_services& services,
                         const bool& closing)
    : window_(window), ui_(ui), services_(services), closing_(closing) {}

bool window_host::tycho2_selected() { return ui_.Box_tycho2->isChecked(); }
bool window_host::ucac4_selected() { return ui_.box_UCAC4->isChecked(); }
std::string window_host::tycho2_folder() { return text_of(ui_.Tycho2_catalogue); }
std::string window_host::ucac4_folder() { return text_of(ui_.UCAC4_catalogue); }
std::string window_host::epoch_text() { return text_of(ui_.epoch1); }
std::int32_t window_host::spinner_position() { return ui_.UpDown1->position(); }
std::string window_host::magnitude_edit_text() { return text_of(ui_.magedit); }
std::string window_host::abbreviation() { return text_of(ui_.abbreviation); }
bool window_host::short_records() { return ui_.short_record1->isChecked(); }
bool window_host::power_down_enabled() { return ui_.powerdown_enabled->isChecked(); }

sort_choice window_host::sorting() {
  // The first checked button wins.
  if (ui_.RadioButton1->isChecked()) return sort_choice::tenth;
  if (ui_.RadioButton2->isChecked()) return sort_choice::one;
  if (ui_.RadioButton3->isChecked()) return sort_choice::three;
  return sort_choice::none;
}

void window_host::set_run_state(const std::string& text) { ui_.status1->setText(qt_text(text)); }

void window_host::set_run_state_colour(colour c) {
  QPalette palette = ui_.status1->palette();
  palette.setColor(QPalette::Window, qt_colour(c));
  // The text stays readable on the pause's red and black.
  palette.setColor(QPalette::WindowText, c == colour::window
                                             ? QApplication::palette().color(QPalette::WindowText)
                                             : QColor(Qt::white));
  ui_.status1->setPalette(palette);
}

void window_host::set_epoch_colour(colour c) {
  QPalette palette = ui_.epoch1->palette();
  palette.setColor(QPalette::Base, qt_colour(c));
  ui_.epoch1->setPalette(palette);
}

void window_host::set_status_bar(const std::string& text) {
  ui_.StatusBar1->showMessage(qt_text(text));
}

void window_host::set_caption(const std::string& text) { window_.setWindowTitle(qt_text(text)); }

void window_host::process_pending_events() { QCoreApplication::processEvents(); }

bool window_host::ask_yes_no(const std::string& text, const std::string& caption) {
  return services_.ask_yes_no(window_, qt_text(text), qt_text(caption));
}

void window_host::show_message(const std::string& text, const std::string& caption,
                               message_icon icon) {
  services_.show_message(window_, qt_text(text), qt_text(caption), icon);
}

void window_host::show_completion(const std::string& text, const std::string& caption) {
  const QString details = "The star database and result.txt are in:\n" + output_folder_;
  if (!services_.show_completion(window_, qt_text(text), qt_text(caption), details)) return;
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

local_time_texts window_host::local_time() { return read_local_time(); }

std::string window_host::decimal_separator() {
  return QLocale::system().decimalPoint().toStdString();
}

}  // namespace star290::app
