/*
 * Carries out the window logic's requests on the Qt widgets. Controls are read and written
 * directly through the generated form, with text converted between UTF-8 and QString on the way.
 * Message boxes, keys, sleeping, sound and power go to the window's services instead. The view
 * keeps little state of its own: the epoch box's first tooltip and a count of caption calls.
 */
#include "app/form_view.h"

#include <QApplication>
#include <QDir>
#include <QLocale>

#include "app/main_form.h"
#include "platform/local_time.h"
#include "ui_main_form.h"

namespace star290::app {
namespace {

// The length is passed along because a string_view need not end in a null.
QString qt_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The window colour is looked up at each call, so it follows the application's current palette. It
// is the Base role, the background of edit boxes.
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

// TMain_form makes the view before it calls setupUi, so the control pointers in `ui` are not set
// yet: bind references here and touch no control.
form_view::form_view(QWidget& window, Ui::TMain_form& ui, window_services& services)
    : window_(window), ui_(ui), services_(services) {}

bool form_view::checked(window::check_box box) const {
  switch (box) {
    case window::check_box::tycho2:
      return ui_.Box_tycho2->isChecked();
    case window::check_box::ucac4:
      return ui_.box_UCAC4->isChecked();
    case window::check_box::short_records:
      return ui_.short_record1->isChecked();
    case window::check_box::power_down:
      // The last box is returned after the switch, so that every path returns a value.
      break;
  }
  return ui_.powerdown_enabled->isChecked();
}

namespace {

// Shared by text and set_text, so that reading and writing a box reach the same control.
QLineEdit* edit_box(Ui::TMain_form& ui, window::text_box box) {
  switch (box) {
    case window::text_box::tycho2_folder:
      return ui.Tycho2_catalogue;
    case window::text_box::ucac4_folder:
      return ui.UCAC4_catalogue;
    case window::text_box::magnitude:
      return ui.magedit;
    case window::text_box::epoch:
      return ui.epoch1;
    case window::text_box::abbreviation:
      return ui.abbreviation;
    case window::text_box::output_folder:
      break;
  }
  return ui.output_folder;
}

}  // namespace

std::string form_view::text(window::text_box box) const {
  return edit_box(ui_, box)->text().toStdString();
}

void form_view::set_text(window::text_box box, const std::string& text) {
  edit_box(ui_, box)->setText(QString::fromStdString(text));
}

std::int32_t form_view::spinner_position() const { return ui_.UpDown1->position(); }

// `index` counts from 0 and must be 0 to 3; it is not checked before the array is read.
bool form_view::sorting_checked(int index) const {
  const QRadioButton* buttons[] = {ui_.RadioButton1, ui_.RadioButton2, ui_.RadioButton3,
                                   ui_.RadioButton4};
  return buttons[index]->isChecked();
}

void form_view::show_caption(std::string_view text) {
  window_.setWindowTitle(qt_text(text));
  // Counts calls, so showing the same caption twice adds two.
  ++caption_changes_;
}

void form_view::show_status_bar(std::string_view text) {
  if (text.empty())
    ui_.StatusBar1->clearMessage();
  else
    ui_.StatusBar1->showMessage(qt_text(text));
}

void form_view::show_state(std::string_view text) { ui_.status1->setText(qt_text(text)); }

void form_view::show_state_colour(colour background) {
  // palette() gives a copy to change; the label takes the colours only at setPalette.
  QPalette palette = ui_.status1->palette();
  palette.setColor(QPalette::Window, qt_colour(background));
  // The text stays readable on the pause's red and black.
  palette.setColor(QPalette::WindowText, background == colour::window
                                             ? QApplication::palette().color(QPalette::WindowText)
                                             : QColor(Qt::white));
  ui_.status1->setPalette(palette);
}

void form_view::show_epoch(colour background, std::string_view why) {
  // The tooltip is saved before the first reason replaces it. Saving it at each call would take an
  // earlier reason for the designed text. An empty `why` brings the saved one back.
  if (epoch_hint_.isNull()) epoch_hint_ = ui_.epoch1->toolTip();
  QPalette palette = ui_.epoch1->palette();
  // An edit box paints its background with Base, where the state label above uses Window.
  palette.setColor(QPalette::Base, qt_colour(background));
  ui_.epoch1->setPalette(palette);
  ui_.epoch1->setToolTip(why.empty() ? epoch_hint_ : qt_text(why));
}

void form_view::show_progress(const window::progress_figures& figures) {
  ui_.progress_bar->setValue(figures.per_mille);
  ui_.progress_bar->setFormat(QString::fromStdString(figures.bar_text));
  ui_.progress_details->setText(QString::fromStdString(figures.details));
}

bool form_view::ask(const window::box_text& box) { return services_.ask_yes_no(window_, box); }
void form_view::tell(const window::box_text& box) { services_.show_message(window_, box); }
bool form_view::tell_completion(const window::box_text& box) {
  return services_.show_completion(window_, box);
}

bool form_view::open_folder(const std::string& folder) {
  return services_.open_folder(QString::fromStdString(folder));
}

std::string form_view::home_folder() const {
  return QDir::toNativeSeparators(QDir::homePath()).toStdString();
}

std::string form_view::program_title() const { return application_title().toStdString(); }

// Runs waiting clicks, key presses and close requests before it returns, so the caller's state may
// have changed by then.
void form_view::process_events() { QCoreApplication::processEvents(); }
bool form_view::key_held(control_key key) { return services_.key_held(key); }
void form_view::sleep_ms(int milliseconds) { services_.sleep_ms(milliseconds); }
void form_view::beep() { services_.beep(); }
std::string form_view::power_off() { return services_.power_off(); }
local_time_texts form_view::local_time() { return read_local_time(); }

// Asks the system's locale, not the application's default QLocale, which a program can set
// differently.
std::string form_view::decimal_separator() {
  return QLocale::system().decimalPoint().toStdString();
}

void form_view::end_program(int exit_code) { services_.end_program(window_, exit_code); }
void form_view::close() { window_.close(); }

}  // namespace star290::app
