/*
 * Works a window without a person by means of two polling timers. The settings go into the
 * controls at once; one timer then waits until the window is exposed and schedules the press of
 * Start. That press does not return until the run has ended, so the second timer, started just
 * before it, reports and answers message boxes from the event loops that turn meanwhile. The
 * callbacks share one state object, and nothing is pressed unless the caller runs the
 * application's event loop after drive returns.
 */
#include "app/start_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "app/main_form.h"

namespace star290::app {
namespace {

constexpr int box_watch_ms = 5;

// Ends the process by std::exit, so callers go on without a return of their own and may use what
// they have just tested.
void fail(const QString& why) {
  std::fprintf(stderr, "star290-gui: %s\n", qPrintable(why));
  std::fflush(stderr);
  std::exit(2);
}

double seconds(const QElapsedTimer& timer) { return static_cast<double>(timer.elapsed()) / 1000.0; }

// As a user sets a control: types into an edit box, clicks a box or a
// button until it shows the value.
void set_control(TMain_form& window, const QString& setting) {
  const qsizetype equals = setting.indexOf('=');
  // Refuses both a missing sign (-1) and an empty name (0). The split is at the first '=', so
  // "output_folder=/data/a=b" gives the value "/data/a=b".
  if (equals <= 0) fail("--set takes NAME=VALUE, not \"" + setting + "\"");
  const QString name = setting.left(equals);
  const QString value = setting.mid(equals + 1);
  if (auto* edit = window.findChild<QLineEdit*>(name)) {
    // With everything selected, insert replaces the old text instead of adding to it.
    edit->selectAll();
    edit->insert(value);
    return;
  }
  auto* button = window.findChild<QAbstractButton*>(name);
  if (button == nullptr || !button->isCheckable()) fail("no control to set is named " + name);
  if (value != "on" && value != "off") fail(name + " takes on or off, not \"" + value + "\"");
  // A click toggles, so it is sent only when the state differs; otherwise "on" would switch off a
  // box that is already checked.
  if (button->isChecked() != (value == "on")) button->click();
}

// Seconds since the run log was last written, or -1 when there is none.
double seconds_since_written(const QString& log) {
  // The error_code overload does not throw, so a log that does not exist yet turns into -1.
  std::error_code failed;
  const auto written = std::filesystem::last_write_time(log.toStdString(), failed);
  if (failed) return -1.0;
  return std::chrono::duration<double>(std::filesystem::file_time_type::clock::now() - written)
      .count();
}

// Held by shared_ptr in the timer callbacks, since drive returns long before they are finished
// with it. The clock starts only when Start is pressed, and the pointers in seen are compared,
// never followed.
struct drive_state {
  QElapsedTimer since_start;
  QString log;
  std::set<QMessageBox*> seen;
};

// Every box on screen is told once and answered once it has been up for
// the plan's time.
void watch_boxes(drive_state& state, int hold_ms) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  // A box may be the active modal widget before its native window is up; waiting for exposure
  // makes the hold time count from when it can be seen.
  if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) return;
  // Later ticks find the pointer already in the set, so they neither print again nor arm a second
  // answer.
  if (state.seen.insert(box).second) {
    QString when = QString::asprintf("%.3f s after Start", seconds(state.since_start));
    if (box->windowTitle() == "Ready")
      when += QString::asprintf(", %.3f s after the run log's last line",
                                seconds_since_written(state.log));
    std::printf("star290-gui: box \"%s\" (%s): %s\n", qPrintable(box->windowTitle()),
                qPrintable(when), qPrintable(box->text()));
    if (!box->informativeText().isEmpty())
      std::printf("  %s\n", qPrintable(box->informativeText().replace('\n', "\n  ")));
    std::fflush(stdout);
    // The box is the timer's context object: if it is destroyed before the time is up, the shot is
    // dropped and the captured pointer is not used.
    QTimer::singleShot(hold_ms, box, [box] {
      QAbstractButton* first = box->button(QMessageBox::Yes);
      if (first == nullptr) first = box->button(QMessageBox::Ok);
      if (first != nullptr) first->click();
    });
  }
}

}  // namespace

void drive(TMain_form& window, const drive_plan& plan) {
  for (const QString& setting : plan.settings) set_control(window, setting);
  auto state = std::make_shared<drive_state>();
  // Read after the settings are applied, so an output folder given there counts. A relative folder
  // is resolved against the current directory: "out" under /tmp gives /tmp/out/result.txt.
  const QString output = window.findChild<QLineEdit*>("output_folder")->text();
  state->log = QDir(QDir::current().absoluteFilePath(output)).filePath("result.txt");
  auto* watch = new QTimer(&window);
  QObject::connect(watch, &QTimer::timeout, &window,
                   [state, hold = plan.box_hold_ms] { watch_boxes(*state, hold); });
  // Start is pressed once the window is on screen, as a user would.
  const auto press_start = [&window, state, watch] {
    // Must start before the click, which blocks until the run is over.
    watch->start(box_watch_ms);
    state->since_start.start();
    window.findChild<QPushButton*>("Button1")->click();
    // The run has ended: Start's handler returns with it.
    std::printf("star290-gui: run ended %.3f s after Start; the caption changed %d times\n",
                seconds(state->since_start), window.caption_changes());
    std::fflush(stdout);
    QCoreApplication::exit(0);
  };
  auto* shown = new QTimer(&window);
  QObject::connect(shown, &QTimer::timeout, &window,
                   [&window, shown, press_start, delay = plan.start_delay_ms] {
                     if (window.windowHandle() == nullptr || !window.windowHandle()->isExposed())
                       return;
                     // Stopped before the delay is armed; a further tick would schedule a second
                     // press of Start.
                     shown->stop();
                     std::printf("star290-gui: window 0x%llx shown\n",
                                 static_cast<unsigned long long>(window.winId()));
                     std::fflush(stdout);
                     QTimer::singleShot(delay, &window, press_start);
                   });
  shown->start(box_watch_ms);
}

}  // namespace star290::app
