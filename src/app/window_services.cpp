#include "app/window_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "platform/key_state.h"
#include "platform/power_off.h"

namespace star290::app {
namespace {

QMessageBox::Icon box_icon(message_icon icon) {
  switch (icon) {
    case message_icon::warning:
      return QMessageBox::Warning;
    case message_icon::error:
      return QMessageBox::Critical;
    case message_icon::information:
      break;
  }
  return QMessageBox::Information;
}

bool ask(QWidget& owner, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No, &owner);
  // While a question is up no window of the program takes input.
  box.setWindowModality(Qt::ApplicationModal);
  return box.exec() == QMessageBox::Yes;
}

void tell(QWidget& owner, const QString& text, const QString& caption, message_icon icon) {
  QMessageBox box(box_icon(icon), caption, text, QMessageBox::Ok, &owner);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

bool tell_completion(QWidget& owner, const QString& text, const QString& caption,
                     const QString& details) {
  QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, &owner);
  box.setInformativeText(details);
  // Wide enough that a folder's path is not broken across lines.
  int widest = 0;
  for (const QString& line : details.split('\n'))
    widest = std::max(widest, box.fontMetrics().horizontalAdvance(line));
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(std::min(widest + 80, 800), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
  QPushButton* open = box.addButton("Open folder", QMessageBox::ActionRole);
  box.setDefaultButton(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  return box.clickedButton() == open;
}

QString choose(QWidget& owner, const QString& caption, const QString& start) {
  return QFileDialog::getExistingDirectory(&owner, caption, start);
}

void end(QWidget& window, int exit_code) {
  window.close();
  QCoreApplication::exit(exit_code);
}

}  // namespace

window_services real_window_services() {
  auto keys = std::make_shared<platform::key_state>();
  window_services services;
  services.ask_yes_no = ask;
  services.show_message = tell;
  services.show_completion = tell_completion;
  // False when the desktop has no program to open folders with.
  services.open_folder = [](const QString& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  };
  services.choose_folder = choose;
  services.key_held = [keys](control_key key) { return keys->held(key); };
  services.sleep_ms = [](int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
  };
  services.beep = [] { QApplication::beep(); };
  services.power_off = [] { return star290::power_off(); };
  services.end_program = end;
  return services;
}

}  // namespace star290::app
