// star290-gui: the conversion window.
//
// Developer options:
//   --screenshot FILE shows the window, saves a picture of it (QWidget::grab,
//   the window's own contents without the desktop's frame) to FILE and quits;
//   it is how docs/window.png is made.
//   --start, with --set NAME=VALUE, --hold-boxes MS and --start-delay MS, sets controls, presses
//   Start, answers the boxes and quits when the run has ended, printing when
//   each box came (start_driver.h): how the bench times the window.

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/main_form.h"
#include "app/start_driver.h"
#include "platform/memory.h"

namespace {

// --help and --version print and quit: they must work where no display is
// (a terminal over ssh, help2man at build time), so the window toolkit is
// then started without one.
bool only_prints(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    for (const char* option : {"-h", "--help", "--help-all", "-v", "--version"})
      if (std::strcmp(argv[i], option) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  star290::give_large_blocks_back();
  if (only_prints(argc, argv)) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setApplicationVersion(STAR290_VERSION);
  // The taskbar matches the window to its menu entry and shows its icon.
  QGuiApplication::setDesktopFileName(STAR290_APP_ID);
  QApplication::setWindowIcon(QIcon::fromTheme("star290"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Converts the Tycho-2 and UCAC4 catalogues into a star database.");
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption screenshot("screenshot",
                                      "Save a picture of the window to FILE and quit.", "FILE");
  parser.addOption(screenshot);
  const QCommandLineOption start(
      "start", "Press Start, answer every box with its first button, and quit after the run.");
  parser.addOption(start);
  const QCommandLineOption set("set", "With --start: set the control NAME to VALUE first.",
                               "NAME=VALUE");
  parser.addOption(set);
  const QCommandLineOption hold("hold-boxes", "With --start: answer each box after MS.", "MS", "0");
  parser.addOption(hold);
  const QCommandLineOption delay("start-delay",
                                 "With --start: press Start MS after the window "
                                 "is shown.",
                                 "MS", "0");
  parser.addOption(delay);
  parser.process(application);

  star290::app::TMain_form Main_form;
  Main_form.show();

  if (parser.isSet(screenshot)) {
    const QString file = parser.value(screenshot);
    QTimer::singleShot(500, &Main_form, [&Main_form, file] {
      const bool saved = Main_form.grab().save(file);
      if (!saved) std::fprintf(stderr, "star290-gui: cannot save %s\n", qPrintable(file));
      QCoreApplication::exit(saved ? 0 : 1);
    });
  }
  if (parser.isSet(start))
    star290::app::drive(
        Main_form, {parser.values(set), parser.value(hold).toInt(), parser.value(delay).toInt()});
  // Closing the window ends the event loop; the window stops watching the
  // keys as it goes.
  return application.exec();
}
