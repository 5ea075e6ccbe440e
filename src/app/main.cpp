// star290-gui: the conversion window.
//
// Developer option: --screenshot FILE shows the window, saves a picture of it
// (QWidget::grab, the window's own contents without the desktop's frame) to
// FILE and quits; it is how docs/window.png is made.

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/main_form.h"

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
  // Closing the window ends the event loop; the window stops watching the
  // keys as it goes.
  return application.exec();
}
