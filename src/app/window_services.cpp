#include "app/window_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "platform/key_state.h"
#include "platform/power_off.h"

namespace star290::app {
namespace {

// How long the desktop's opener has to say whether a program took a folder.
constexpr int opener_answer_wait = 3000;  // milliseconds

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

// The box's texts: the design's line, and the details beneath it, wide
// enough that a folder's path is not broken across lines.
void set_texts(QMessageBox& box, const window::box_text& texts) {
  box.setWindowTitle(QString::fromStdString(texts.caption));
  box.setText(QString::fromStdString(texts.text));
  if (texts.details.empty()) return;
  const QString details = QString::fromStdString(texts.details);
  box.setInformativeText(details);
  int widest = 0;
  for (const QString& line : details.split('\n'))
    widest = std::max(widest, box.fontMetrics().horizontalAdvance(line));
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(std::min(widest + 80, 800), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

bool ask(QWidget& owner, const window::box_text& texts) {
  QMessageBox box(QMessageBox::Warning, {}, {}, QMessageBox::Yes | QMessageBox::No, &owner);
  set_texts(box, texts);
  // While a question is up no window of the program takes input.
  box.setWindowModality(Qt::ApplicationModal);
  return box.exec() == QMessageBox::Yes;
}

void tell(QWidget& owner, const window::box_text& texts) {
  QMessageBox box(box_icon(texts.icon), {}, {}, QMessageBox::Ok, &owner);
  set_texts(box, texts);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

bool tell_completion(QWidget& owner, const window::box_text& texts) {
  QMessageBox box(box_icon(texts.icon), {}, {}, QMessageBox::Ok, &owner);
  set_texts(box, texts);
  QPushButton* open = box.addButton("Open folder", QMessageBox::ActionRole);
  box.setDefaultButton(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  return box.clickedButton() == open;
}

// The desktop's opener, xdg-open, hands the folder to the file manager the
// desktop names and says by its exit status whether one took it.
// (QDesktopServices starts it and reports success whatever it then finds.)
// A file manager that runs in its place keeps it going: after a short wait
// without an answer, the folder counts as opened.
bool open_with_desktop(const QString& folder) {
  const QString opener = QStandardPaths::findExecutable("xdg-open");
  if (opener.isEmpty()) return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  auto* process = new QProcess(qApp);
  process->setProgram(opener);
  process->setArguments({folder});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QEventLoop waiting;
  QObject::connect(process, &QProcess::finished, &waiting, &QEventLoop::quit);
  QObject::connect(process, &QProcess::errorOccurred, &waiting, &QEventLoop::quit);
  QTimer::singleShot(opener_answer_wait, &waiting, &QEventLoop::quit);
  process->start();
  waiting.exec(QEventLoop::ExcludeUserInputEvents);
  if (process->state() != QProcess::NotRunning) {
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
  }
  const bool opened = process->error() == QProcess::UnknownError &&
                      process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
  process->deleteLater();
  return opened;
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
  services.open_folder = open_with_desktop;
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
