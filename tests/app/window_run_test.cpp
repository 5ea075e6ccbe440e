// Conversion runs started from the window: a whole run against the engine
// driven directly, the raw magnitude text, an I/O error, the control keys,
// a second press of Start and closing the window during a run.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <filesystem>

#include "app/main_form.h"
#include "io/io_error.h"
#include "run/conversion_run.h"
#include "sample/sample_catalogue.h"
#include "scripted_desktop.h"
#include "stardb/area_format.h"
#include "support/fake_host.h"
#include "window/window_texts.h"

using star290::app::TMain_form;
using star290::testing::scripted_desktop;
using star290::testing::working_folder;

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The run log's lines without their time stamps.
QStringList log_texts() {
  QStringList texts;
  // The line end after the last entry leaves an empty piece, which is dropped. section() cuts at
  // the first ", " only, so a later one in the text survives.
  for (const QString& line : QString::fromLatin1(contents("result.txt")).split("\r\n")) {
    if (!line.isEmpty()) texts << line.section(", ", 1);
  }
  return texts;
}

// The prefix may carry a folder as well, as in output + "/tyc_"; without one the name is relative
// to the working folder.
QString area_file(const QString& prefix, std::size_t index) {
  return prefix + QString::fromStdString(star290::area_names[index]);
}

}  // namespace

// A click on Button1 returns when the run is over, so the tests check files, dialogs and log right
// after it. What must happen during a run is hung on a zero timer, a scripted key poll or on_sleep
// before the click.
class window_run_test : public QObject {
  Q_OBJECT

 private:
  // Written once in initTestCase and shared by the tests, unlike the working folder, desktop and
  // form, which init() makes anew.
  QTemporaryDir catalogue_;
  QString ucac4_dir_;
  std::unique_ptr<working_folder> folder_;
  scripted_desktop desktop_;
  // Declared after desktop_ so that it is destroyed first: its services point into desktop_.
  std::unique_ptr<TMain_form> form_;

  // Finds a control by object name and type, where a base class such as QAbstractButton also
  // matches. A wrong name ends the test program with that name instead of returning null to a
  // caller that would use it.
  template <typename T>
  T* child(const char* name) {
    auto* w = form_->findChild<T*>(name);
    if (w == nullptr) qFatal("no control %s", name);
    return w;
  }
  // As a user's click; two mouse clicks in a row would make a double click.
  void click(const char* name) { child<QAbstractButton>(name)->click(); }
  // Goes through key events so that the field reacts as it does to a user's typing. The old text
  // is selected and deleted first, or the new text would be added to it.
  void retype(const char* name, const QString& text) {
    auto* edit = child<QLineEdit>(name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  QString status1() { return child<QLabel>("status1")->text(); }
  // The label's background is read from its palette, so this sees a colour set through the Window
  // role.
  QColor status1_colour() { return child<QLabel>("status1")->palette().color(QPalette::Window); }

  // Every area file holds its header and whole records; returns the records.
  qint64 whole_records(const QString& prefix, int record_size) {
    qint64 records = 0;
    for (std::size_t i = 0; i < star290::area_names.size(); ++i) {
      const qint64 size = QFileInfo(area_file(prefix, i)).size();
      // 110 bytes of header come first: a file of 124 bytes with 7-byte records holds (124 - 110)
      // / 7 = 2 records. A missing file has size 0 and fails here too, so a call whose result is
      // ignored still checks that the files are there and whole.
      if (size < 110 || (size - 110) % record_size != 0) qFatal("broken area file %zu", i);
      records += (size - 110) / record_size;
    }
    return records;
  }

 private slots:
  // QtTest runs this once before the first test.
  void initTestCase() {
    QVERIFY(catalogue_.isValid());
    star290::sample::write_sample_catalogue(catalogue_.path().toStdString());
    ucac4_dir_ = catalogue_.filePath("ucac4");
  }
  void init() {
    // The working folder must be in place before a run starts, because relative names such as
    // result.txt are resolved against it.
    folder_ = std::make_unique<working_folder>();
    QVERIFY(folder_->valid());
    // Assigning a fresh object clears the records, queues and any on_sleep left by the previous
    // test, which may refer to that test's local variables.
    desktop_ = scripted_desktop{};
    form_ = std::make_unique<TMain_form>(desktop_.services());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  void cleanup() {
    // The form goes first, while its working folder is still there; then the old current directory
    // is restored.
    form_.reset();
    folder_.reset();
  }

  void whole_run_writes_what_the_engine_writes() {
    click("box_UCAC4");  // off and on again: the abbreviation becomes uc4
    click("box_UCAC4");
    retype("UCAC4_catalogue", ucac4_dir_);
    retype("magedit", "125");
    click("RadioButton3");
    // Three bytes under the first area file's name make the run ask before overwriting. The byte
    // comparison below also shows that nothing of them is left.
    QFile existing(area_file("uc4_", 0));
    QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write("old") == 3);
    existing.close();
    desktop_.answers = {true};

    click("Button1");

    // The same settings, handed to the engine directly.
    star290::testing::fake_host reference;
    reference.settings.ucac4_folder = ucac4_dir_.toStdString();
    // The magnitude is typed in tenths: 125 stands for 12.5, as the header and progress texts
    // below show.
    reference.settings.spinner_position = 125;
    reference.settings.magnitude_text = "125";
    reference.settings.abbreviation = "uc4";
    reference.settings.sorting = star290::sort_choice::three;
    QTemporaryDir reference_dir;
    QCOMPARE(star290::testing::run_conversion(reference, {reference_dir.path().toStdString()}),
             star290::run_outcome::completed);
    // Two missing files would compare equal here; whole_records() below rules that out for the
    // window's files.
    for (std::size_t i = 0; i < star290::area_names.size(); ++i)
      QVERIFY(contents(area_file("uc4_", i)) ==
              contents(area_file(reference_dir.path() + "/uc4_", i)));

    // The header states the magnitude with ".", whatever the regional settings.
    QVERIFY(contents(area_file("uc4_", 0)).left(109).contains(" 12.5"));
    const qint64 stars = whole_records("uc4_", 7);
    QVERIFY(stars > 0);
    const QString done = QString::number(stars);
    // Exactly two dialogs: the overwrite question, then the completion message. Any further box
    // would fail the test.
    QCOMPARE(desktop_.dialogs.size(), std::size_t{2});
    QCOMPARE(desktop_.dialogs[0].caption, QString("Attention !"));
    QCOMPARE(desktop_.dialogs[0].text, QString("Destination files exist, overwrite ?"));
    QCOMPARE(desktop_.dialogs[1].kind, QString("message"));
    QCOMPARE(desktop_.dialogs[1].caption, QString("Ready"));
    QCOMPARE(desktop_.dialogs[1].text, "Ready.   Stars done:" + done);
    QCOMPARE(desktop_.dialogs[1].icon, star290::message_icon::information);

    // Progress texts always use "."; the log follows the regional settings.
    const QString last = "Now doing magnitude: 10.0 to 12.5    Zone: z900    Stars done: " + done +
                         "   UC4_stars: " + done;
    QCOMPARE(child<QStatusBar>("StatusBar1")->currentMessage(), last);
    QCOMPARE(form_->windowTitle(), last);
    QCOMPARE(status1(), QString("Finished"));
    const QStringList log = log_texts();
    // "Started", five passes and "Ready." make seven lines. The fourth pass ends at 10 and the
    // fifth is cut off at the chosen limit of 12.5.
    QCOMPARE(log.size(), 7);
    QCOMPARE(log.first(), QString("Started"));
    QVERIFY(log[4].startsWith("Up_to_mag 10 stars_done:"));
    QCOMPARE(log[5], "Up_to_mag 12" + QLocale::system().decimalPoint() + "5 stars_done:" + done);
    QCOMPARE(log[6], "Ready.   Stars done:" + done);
  }

  // The header and the passes take the magnitude from different places: the text 300 goes into the
  // header unchanged, while the passes stop at 18.0.
  void header_takes_the_magnitude_text_as_typed() {
    click("box_UCAC4");  // no input at all: every pass runs empty
    retype("magedit", "300");
    click("Button1");
    QCOMPARE(desktop_.count("message", "Ready"), 1);
    const auto header =
        star290::build_header(false, false, "300", "2017", star290::record_type::short_record);
    const QByteArray expected(reinterpret_cast<const char*>(header.data()),
                              static_cast<qsizetype>(header.size()));
    // Without input there are no records, so the whole file must equal the header and no slicing
    // is needed.
    QCOMPARE(contents(area_file("uc4_", 0)), expected);
    // The passes end at the spinner's last valid position, 18.0.
    QCOMPARE(log_texts().value(1), QString("Up_to_mag 18 stars_done:0"));
  }

  void io_error_shows_the_error_box_and_the_window_goes_on() {
    click("box_UCAC4");
    // A full disk under the first header: the header-write box.
    QVERIFY(QFile::link("/dev/full", area_file("uc4_", 0)));
    click("Button1");
    QCOMPARE(desktop_.dialogs.size(), std::size_t{1});
    QCOMPARE(desktop_.dialogs[0].kind, QString("message"));
    QCOMPARE(desktop_.dialogs[0].caption, QString("Error"));
    QCOMPARE(desktop_.dialogs[0].text,
             QString("ERROR !!! Can\"t create file files. Close ORLIMAP"));
    QCOMPARE(desktop_.dialogs[0].icon, star290::message_icon::error);
    // The status keeps "Running" after an error although the run is over; run_in_progress() is
    // what tells the two apart.
    QCOMPARE(status1(), QString("Running"));
    QVERIFY(desktop_.exit_codes.empty());
    QVERIFY(!form_->run_in_progress());

    // A folder in the way of an area file: the standard error box.
    QVERIFY(QFile::remove(area_file("uc4_", 0)));
    // The second name is blocked, not the first, so the run creates the first area file before it
    // fails. That file is why the third run asks about overwriting.
    QVERIFY(QDir().mkdir(area_file("uc4_", 1)));
    click("Button1");
    QCOMPARE(desktop_.dialogs.size(), std::size_t{2});
    QCOMPARE(desktop_.dialogs[1].kind, QString("message"));
    QCOMPARE(desktop_.dialogs[1].caption, star290::app::application_title());
    // 21 is Linux's error number for "is a directory". The box names the full path although the
    // folder was made with a relative name.
    QCOMPARE(desktop_.dialogs[1].text, "I/O error 21.\n\n" + folder_->file(area_file("uc4_", 1)) +
                                           "\nThere is a folder of that name in the way.");
    QCOMPARE(desktop_.dialogs[1].icon, star290::message_icon::error);
    QCOMPARE(status1(), QString("Running"));
    QVERIFY(desktop_.exit_codes.empty());
    QVERIFY(!form_->run_in_progress());

    QVERIFY(QDir().rmdir(area_file("uc4_", 1)));
    desktop_.answers = {true};  // the first area file exists now
    // A third run on the same form shows that two failed runs leave nothing behind that blocks a
    // later one.
    click("Button1");
    QCOMPARE(desktop_.count("message", "Ready"), 1);
    QCOMPARE(status1(), QString("Finished"));
  }

  void cut_zone_is_named_in_the_error_box_with_why_and_what_to_do() {
    QVERIFY(QDir().mkdir("cut"));
    QFile zone(folder_->file("cut/z001"));
    QVERIFY(zone.open(QIODevice::WriteOnly));
    // 50 bytes are fewer than one 78-byte record, so the very first read comes up short.
    zone.write(QByteArray(50, 'x'));
    zone.close();
    retype("UCAC4_catalogue", folder_->file("cut"));
    click("Button1");
    QCOMPARE(desktop_.dialogs.size(), std::size_t{1});
    QCOMPARE(desktop_.dialogs[0].text,
             "Stream read error.\n\n" + folder_->file("cut/z001") +
                 "\nThe file holds 50 bytes and ends inside a record; a UCAC4 record is 78 "
                 "bytes.\nThe file is cut short: fetch it again.");
  }

  // The rows feed the test function of the same name without _data; QFETCH there picks the columns
  // by these names.
  void error_box_tells_where_to_write_instead_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("why");
    QTest::newRow("read-only") << EROFS << "Read-only file system.\nChoose another Output folder.";
    QTest::newRow("no permission") << EACCES
                                   << "No permission to write in /out.\nChoose an Output "
                                      "folder you may write to.";
    QTest::newRow("full") << ENOSPC
                          << "No space left on the device holding /out.\nFree some space or "
                             "choose another Output folder.";
  }
  void error_box_tells_where_to_write_instead() {
    QFETCH(int, code);
    QFETCH(QString, why);
    // The error is built by hand, so neither a read-only nor a full file system is needed. The
    // folder "/out" in the expected texts comes from this path.
    const star290::io_error error(code, star290::io_error_text(code), "/out/result.txt");
    QCOMPARE(QString::fromStdString(star290::window::error_box_message(error)),
             QString::fromStdString(star290::error_box_text(error.what())) +
                 "\n\n/out/result.txt\n" + why);
  }

  void run_writes_to_the_output_folder_and_offers_to_open_it() {
    QTemporaryDir elsewhere;
    const QString output = elsewhere.filePath("stars/2017");  // made by the run
    retype("UCAC4_catalogue", ucac4_dir_);
    retype("output_folder", output);
    // Stands for the user pressing "Open folder" in the completion message; the default is false,
    // and then no folder is opened.
    desktop_.open_folder_answer = true;
    click("Button1");

    QCOMPARE(desktop_.count("message", "Ready"), 1);
    const auto& ready = desktop_.dialogs.back();
    QVERIFY(ready.text.startsWith("Ready.   Stars done:"));
    QCOMPARE(ready.icon, star290::message_icon::information);
    QCOMPARE(ready.details, "The star database and result.txt are in:\n" + output);
    QCOMPARE(desktop_.opened_folders, std::vector<QString>{output});
    QVERIFY(whole_records(output + "/tyc_", 7) > 0);
    QVERIFY(QFileInfo::exists(output + "/result.txt"));
    // With an output folder set, not even the log may land in the working folder.
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{});
  }

  // The run shows its progress for every input file, 159,000 times at
  // sorting 0.1; the window draws about ten times a second and ends on the
  // run's last texts, with the progress row full.
  void whole_run_draws_at_a_humans_pace() {
    retype("UCAC4_catalogue", ucac4_dir_);
    retype("Tycho2_catalogue", catalogue_.filePath("tycho2"));
    click("Box_tycho2");
    click("RadioButton1");
    // Showing the form and typing may already have changed the caption, so only the difference
    // across the run is counted.
    const int changes_before = form_->caption_changes();
    QElapsedTimer clock;
    clock.start();
    click("Button1");
    const qint64 elapsed_ms = clock.elapsed();

    QCOMPARE(desktop_.count("message", "Ready"), 1);
    const int changes = form_->caption_changes() - changes_before;
    // One caption per 100 ms plus 10 to spare: a run of 3000 ms may make at most 40. Tying the
    // limit to the measured time keeps the test valid on slow and fast machines.
    QVERIFY2(changes <= elapsed_ms / 100 + 10,
             qPrintable(QString("%1 captions in %2 ms").arg(changes).arg(elapsed_ms)));
    const QString done = QString::number(whole_records("tyc_", 7));
    const QString last = "Now doing magnitude: 18.0 to 18.0    Zone: z900    Stars done: " + done;
    // Only the start is compared, because the count of UC4 stars follows it; the status bar must
    // then match the caption in full.
    QVERIFY2(form_->windowTitle().startsWith(last), qPrintable(form_->windowTitle()));
    QCOMPARE(child<QStatusBar>("StatusBar1")->currentMessage(), form_->windowTitle());
    auto* bar = child<QProgressBar>("progress_bar");
    // The bar counts in thousandths, so 1000 is shown as 100.0%.
    QCOMPARE(bar->value(), 1000);
    QCOMPARE(bar->text(), QString("100.0%"));
    QVERIFY(child<QLabel>("progress_details")->text().startsWith("done in "));
  }

  // The desktop's opener says whether a program took the folder.
  void desktop_opener_tells_whether_the_folder_was_opened_data() {
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<bool>("opened");
    QTest::newRow("a file manager took it") << 0 << true;
    QTest::newRow("no program for folders") << 3 << false;
  }
  void desktop_opener_tells_whether_the_folder_was_opened() {
    QFETCH(int, exit_code);
    QFETCH(bool, opened);
    QTemporaryDir bin;
    QFile opener(bin.filePath("xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write(QString("#!/bin/sh\necho \"$1\" > '%1'\nexit %2\n")
                     .arg(bin.filePath("asked"))
                     .arg(exit_code)
                     .toUtf8());
    // Must be closed before it is run: Linux refuses to execute a file that is still open for
    // writing.
    opener.close();
    QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    // Put in front of the old value, so that xdg-open is found here first while the shell's own
    // tools stay reachable.
    qputenv("PATH", bin.path().toUtf8() + ":" + path);
    const bool answer = star290::app::real_window_services().open_folder("/some/stars");
    // Restored before the checks, since a failing QCOMPARE returns at once and would leave later
    // tests with the changed path.
    qputenv("PATH", path);
    QCOMPARE(answer, opened);
    // The line end comes from echo in the script, not from the window services.
    QCOMPARE(contents(bin.filePath("asked")), QByteArray("/some/stars\n"));
  }

  void folder_the_desktop_cannot_open_is_named_in_a_warning() {
    retype("UCAC4_catalogue", ucac4_dir_);
    desktop_.open_folder_answer = true;
    desktop_.folder_opens = false;
    click("Button1");

    QCOMPARE(desktop_.opened_folders.size(), std::size_t{1});
    // The warning comes after the completion message, so it is the last dialog. The run itself
    // still counts as finished.
    const auto& warning = desktop_.dialogs.back();
    QCOMPARE(warning.kind, QString("message"));
    QCOMPARE(warning.icon, star290::message_icon::warning);
    QCOMPARE(warning.text,
             "No program opened the folder. The star database and result.txt are in:\n" +
                 desktop_.opened_folders[0]);
    QCOMPARE(desktop_.count("message", "Ready"), 1);
    QCOMPARE(status1(), QString("Finished"));
  }

  void output_folder_that_cannot_be_made_is_named_in_the_error_box() {
    QFile in_the_way(folder_->file("taken"));
    QVERIFY(in_the_way.open(QIODevice::WriteOnly));
    in_the_way.close();
    // A relative folder is taken from the working folder, as the full path in the expected message
    // shows. "taken" is a file, so nothing can be made beneath it.
    retype("output_folder", "taken/stars");
    click("Button1");
    QCOMPARE(desktop_.dialogs.size(), std::size_t{1});
    QCOMPARE(desktop_.dialogs[0].text, "I/O error 20.\n\n" + folder_->file("taken/stars") +
                                           "\nPart of the path is a file, not a folder.");
    QCOMPARE(desktop_.dialogs[0].icon, star290::message_icon::error);
    // The file made by the test is the only one, so the run stopped before writing a log or an
    // area file.
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files), QStringList{"taken"});
    QVERIFY(!form_->run_in_progress());
  }

  void default_tycho2_folder_is_found_beside_the_working_folder() {
    QVERIFY(QDir().mkdir("tycho2"));
    // An empty file of this name is enough for the input check, which would otherwise ask under
    // the caption "Error".
    QFile first(folder_->file("tycho2/tyc2.dat.00"));
    QVERIFY(first.open(QIODevice::WriteOnly));
    first.close();
    click("Box_tycho2");
    click("box_UCAC4");
    click("Button1");
    QCOMPARE(desktop_.count("ask", "Error"), 0);
    QCOMPARE(desktop_.count("message", "Ready"), 1);
  }

  // A control changed while the run processes its events, before the first
  // zone is converted, counts where the run reads that control again.
  void controls_changed_during_a_run_count_where_they_are_read_again_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("UCAC4 folder, for every zone") << "UCAC4_catalogue";
    QTest::newRow("Tycho-2 box, for every labelled record") << "Box_tycho2";
    QTest::newRow("power-off, at the end") << "powerdown_enabled";
  }
  void controls_changed_during_a_run_count_where_they_are_read_again() {
    QFETCH(QString, control);
    retype("UCAC4_catalogue", ucac4_dir_);
    // The timer fires when the run first lets events through. Capturing local variables by
    // reference is sound because the click below returns after the run has ended.
    QTimer::singleShot(0, form_.get(), [&] {
      if (control == "UCAC4_catalogue")
        retype("UCAC4_catalogue", folder_->path());  // holds no zone
      else
        click(control.toUtf8().constData());
    });
    click("Button1");

    const qint64 stars = whole_records("tyc_", 7);
    if (control == "UCAC4_catalogue") {
      // One beep for each of the 900 zones without a file: the new folder already counted for the
      // first zone.
      QCOMPARE(desktop_.beeps, 900);
      QCOMPARE(stars, qint64{0});
    } else if (control == "Box_tycho2") {
      // The engine with the box ticked from the start; its Tycho-2 folder
      // is empty, as the window's sweep of it comes in the next pass only.
      star290::testing::fake_host reference;
      reference.settings.ucac4_folder = ucac4_dir_.toStdString();
      reference.settings.tycho2 = true;
      QTemporaryDir empty;
      reference.settings.tycho2_folder = empty.path().toStdString();
      reference.answers = {true};  // no Tycho-2 files there
      QTemporaryDir reference_dir;
      QCOMPARE(star290::testing::run_conversion(reference, {reference_dir.path().toStdString()}),
               star290::run_outcome::completed);
      QCOMPARE(desktop_.beeps, 0);
      // The area files must hold as many stars as the engine counts from UCAC4 with the box ticked
      // from the start.
      QCOMPARE(stars, qint64{reference.ends.back().uc4_stars});
    } else {
      QCOMPARE(desktop_.power_offs, 1);
      // The power-off takes the place of the completion message, and its scripted answer goes to
      // the status bar.
      QCOMPARE(desktop_.count("message", "Ready"), 0);
      QCOMPARE(child<QStatusBar>("StatusBar1")->currentMessage(), QString("Shutdown Initiated"));
    }
    QCOMPARE(status1(), QString("Finished"));
  }

  void stop_key_ends_the_program_between_zones() {
    retype("UCAC4_catalogue", ucac4_dir_);
    // Keys are polled once after each zone, so the third poll falls after z003, as the caption
    // confirms.
    desktop_.held_at_poll[3] = {star290::control_key::f4};
    click("Button1");
    // The scripted desktop notes the program end and carries on, which is why the form can still
    // be examined.
    QCOMPARE(desktop_.exit_codes, std::vector<int>{0});
    QCOMPARE(log_texts(), QStringList{"Started"});
    QVERIFY(form_->windowTitle().contains("Zone: z003"));
    QCOMPARE(status1(), QString("Running"));
    // The count is not needed: the call fails if the stop left a cut record or a missing file.
    whole_records("tyc_", 7);
    QVERIFY(desktop_.dialogs.empty());
  }

  void pause_blinks_until_continue_and_keeps_its_colour() {
    retype("UCAC4_catalogue", ucac4_dir_);
    // F7 at the second poll starts the pause; F8 counts as pressed once two cycles have run, which
    // gives two sleeps of 500 ms.
    desktop_.held_at_poll[2] = {star290::control_key::f7};
    desktop_.pause_cycles = 2;
    QStringList seen;
    // The sleep is the one moment at which the test can look at the label while the run is paused.
    desktop_.on_sleep = [&] {
      seen << status1() + " " + status1_colour().name() + " " +
                  child<QLabel>("status1")->palette().color(QPalette::WindowText).name();
    };
    click("Button1");
    // White text, readable on both.
    QCOMPARE(seen, (QStringList{"Paused #ff0000 #ffffff", "Paused #000000 #ffffff"}));
    QCOMPARE(desktop_.sleeps, (std::vector<int>{500, 500}));
    QCOMPARE(status1(), QString("Finished"));
    // The label keeps the colour of the last blink, here black after two cycles; going on does not
    // reset it.
    QCOMPARE(status1_colour(), QColor(Qt::black));
    QVERIFY(desktop_.exit_codes.empty());
  }

  void second_start_during_a_run_is_ignored() {
    retype("UCAC4_catalogue", folder_->path());  // no zone files: 900 beeps
    // Covers one question about the missing zones. A second run would ask again, and the count of
    // 1 below would fail.
    desktop_.answers = {true};
    bool pressed_during_run = false;
    QTimer::singleShot(0, form_.get(), [&] {
      // Noted before the second click, so the test cannot pass merely because the timer fired
      // outside the run.
      pressed_during_run = form_->run_in_progress();
      click("Button1");
    });
    click("Button1");
    QVERIFY(pressed_during_run);
    QCOMPARE(desktop_.count("ask", "Error"), 1);
    QCOMPARE(desktop_.count("message", "Ready"), 1);
    QCOMPARE(desktop_.beeps, 900);
    QCOMPARE(log_texts().count("Started"), 1);
  }

  void closing_during_a_run_ends_it_at_the_end_of_the_zone() {
    retype("UCAC4_catalogue", ucac4_dir_);
    bool visible_after_close = false;
    QTimer::singleShot(0, form_.get(), [&] {
      // During a run close() does not hide the form; it asks the run to stop, and the program end
      // follows once the zone is done.
      form_->close();
      visible_after_close = form_->isVisible();
    });
    click("Button1");
    QVERIFY(visible_after_close);
    QCOMPARE(desktop_.exit_codes, std::vector<int>{0});
    QVERIFY(form_->windowTitle().contains("Zone: z001"));  // ended after the first zone
    QCOMPARE(log_texts(), QStringList{"Started"});
    whole_records("tyc_", 7);
    QVERIFY(!form_->run_in_progress());
  }

  void closing_during_a_pause_ends_it_at_once() {
    retype("UCAC4_catalogue", ucac4_dir_);
    desktop_.held_at_poll[2] = {star290::control_key::f7};  // paused after z002
    // Long enough that the pause cannot end by itself first. A single recorded sleep then shows
    // that closing ended it in its first cycle.
    desktop_.pause_cycles = 1000;
    desktop_.on_sleep = [&] { form_->close(); };
    click("Button1");
    QCOMPARE(desktop_.exit_codes, std::vector<int>{0});
    QCOMPARE(desktop_.sleeps, std::vector<int>{500});
    QVERIFY(form_->windowTitle().contains("Zone: z002"));  // no zone converted after it
    QCOMPARE(log_texts(), QStringList{"Started"});
    whole_records("tyc_", 7);
    QVERIFY(!form_->run_in_progress());
  }

  void no_answer_ends_the_program_with_exit_code_0() {
    // The desktop's own program end; the missing UCAC4 input is answered No.
    auto services = star290::app::real_window_services();
    services.ask_yes_no = [](QWidget&, const star290::window::box_text&) { return false; };
    TMain_form form(std::move(services));
    form.show();
    // Clicked from inside the event loop, because an exit requested before exec() has started
    // would have no effect.
    QTimer::singleShot(0, &form, [&] { form.findChild<QPushButton*>("Button1")->click(); });
    QTimer fail_safe;
    // If the program end does not come within 10 seconds, the loop returns 99 and the check fails
    // instead of hanging.
    fail_safe.callOnTimeout([] { QCoreApplication::exit(99); });
    fail_safe.start(10000);
    // The form from init() is still open, so the loop does not end merely because the last window
    // closed; 0 must come from the program end.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!form.isVisible());
    QCOMPARE(log_texts(), QStringList{"Started"});
  }
};

// Supplies main() with a QApplication and runs the private slots as tests. As the Q_OBJECT class
// stands in a .cpp file, its moc output has to be included below.
QTEST_MAIN(window_run_test)
#include "window_run_test.moc"
