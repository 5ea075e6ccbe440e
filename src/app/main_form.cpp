#include "app/main_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>

#include "app/folder_box.h"
#include "ui_main_form.h"

namespace star290::app {
namespace {

// The window's place on the screen and the character heights of its fonts,
// in pixels at 96 dots per inch.
constexpr QPoint window_place(693, 77);
constexpr int window_font_pixels = 10;
constexpr int title_font_pixels = 16;
constexpr int key_text_font_pixels = 11;
// The narrowest a stand-in face is drawn, in percent of its width.
constexpr int narrowest_stretch = 70;

const QString catalogue_archive = QStringLiteral(STAR290_CATALOGUE_ARCHIVE);

void set_font_pixels(QWidget* widget, int pixels) {
  QFont font = widget->font();
  font.setPixelSize(pixels);
  widget->setFont(font);
}

// The stand-in for a missing face may be wider than the designed one: a text
// that would not fit its control's designed width is drawn narrower, at the
// same character height, rather than cut off.
void narrow_to_designed_width(QWidget* widget) {
  QFont font = widget->font();
  for (int stretch = 99;
       widget->sizeHint().width() > widget->width() && stretch >= narrowest_stretch; --stretch) {
    font.setStretch(stretch);
    widget->setFont(font);
  }
}

}  // namespace

QString application_title() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

TMain_form::TMain_form(window_services services, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TMain_form>()),
      services_(std::move(services)),
      view_(*this, *ui_, services_),
      logic_(view_) {
  ui_->setupUi(this);
  const auto toggled = [this] { logic_.catalogue_box_toggled(); };
  connect(ui_->Box_tycho2, &QCheckBox::clicked, this, toggled);
  connect(ui_->box_UCAC4, &QCheckBox::clicked, this, toggled);
  connect(ui_->Button1, &QPushButton::clicked, this, [this] { logic_.start_pressed(); });
  set_up_controls();
}

TMain_form::~TMain_form() { stop_watching_keys(); }

void TMain_form::set_up_controls() {
  ui_->UpDown1->set_associate(ui_->magedit);
  ui_->Tycho2_catalogue->setToolTip(
      "Download suppl_1.dat, suppl_2.dat, tyc2.dat.01, tyc2.dat.02... files from: " +
      catalogue_archive + "/cats/I/259/");
  ui_->UCAC4_catalogue->setToolTip("Download files from: " + catalogue_archive +
                                   "/cats/I/322A/UCAC4/");
  set_up_folder_boxes();
  use_pixel_fonts();
  for (QWidget* control : findChildren<QWidget*>()) {
    if (qobject_cast<QLabel*>(control) || qobject_cast<QCheckBox*>(control) ||
        qobject_cast<QRadioButton*>(control))
      narrow_to_designed_width(control);
  }
  place_on_screen();
  // The Tycho-2 line list is not the window's: each run owns its own.
}

void TMain_form::stop_watching_keys() {
  // Stops watching the keyboard: the key state may hold an application-wide
  // event filter, which must not outlive the window.
  services_.key_held = nullptr;
}

void TMain_form::use_pixel_fonts() {
  // Designer stores point sizes only; the heights are given in pixels.
  set_font_pixels(this, window_font_pixels);
  set_font_pixels(ui_->Label11, title_font_pixels);
  for (QWidget* key_text : {ui_->Label4, ui_->Label15, ui_->Label16})
    set_font_pixels(key_text, key_text_font_pixels);
}

void TMain_form::place_on_screen() {
  QRect frame(window_place, size());
  // Kept whole on a screen too small for the designed place.
  if (const QScreen* where = screen()) {
    const QRect available = where->availableGeometry();
    frame.moveRight(std::min(frame.right(), available.right()));
    frame.moveBottom(std::min(frame.bottom(), available.bottom()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
  }
  move(frame.topLeft());
}

void TMain_form::set_up_folder_boxes() {
  // The designed folders in this system's terms: the Tycho-2 files beside the
  // working folder (the .ui holds ./tycho2), the UCAC4 zones in the user's
  // home, and the database in the working folder, shown in full.
  ui_->UCAC4_catalogue->setText(QDir::toNativeSeparators(QDir::homePath() + "/UCAC4/u4b"));
  ui_->output_folder->setText(QDir::toNativeSeparators(QDir::currentPath()));
  const folder_chooser choose = [this](const QString& caption, const QString& start) {
    return services_.choose_folder(*this, caption, start);
  };
  new folder_box(*ui_->Tycho2_catalogue, *ui_->Tycho2_browse, "Folder of the Tycho-2 files",
                 choose);
  new folder_box(*ui_->UCAC4_catalogue, *ui_->UCAC4_browse, "Folder of the UCAC4 zone files",
                 choose);
  new folder_box(*ui_->output_folder, *ui_->output_browse, "Output folder", choose);
}

void TMain_form::closeEvent(QCloseEvent* event) {
  if (logic_.close_requested())
    event->accept();
  else
    event->ignore();
}

}  // namespace star290::app
