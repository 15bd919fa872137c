#include "settings/pref.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/colour.h"
#include "core/nearest.h"
#include "core/screen.h"
#include "settings/settings.h"
#include "settings/settingstable.h"
#include "ui_pref.h"

namespace tess {

namespace {

// The dialog's texts are Russian; translations (English) are looked up under the form's name.
const char* const kPictureMissingMessage =
    QT_TRANSLATE_NOOP("TPref", "Сначала необходимо задать корректное имя файла рисунка!");
const char* const kChooserTitle = QT_TRANSLATE_NOOP("TPref", "Выбор фонового рисунка");
const char* const kChooserFilter = "Bitmaps (*.bmp)";
constexpr int kPreviewEdge = 160;
constexpr QSize kChooserSize(820, 460);
constexpr int kDialogFontPixels = 11;

// A path names an existing file when it is the path of one; a folder does not count. Paths are
// bytes, as the file system and the settings file keep them.
bool NamesExistingFile(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool NamesExistingFile(const QString& text) {
  return NamesExistingFile(QFile::encodeName(text).toStdString());
}

// The dialog was laid out for an 11-pixel sans serif with Arial's metrics; these faces have them,
// so that no caption is clipped.
QFont DialogFont() {
  QFont font;
  font.setFamilies({"Liberation Sans", "Nimbus Sans", "Arial", "DejaVu Sans"});
  font.setPixelSize(kDialogFontPixels);
  return font;
}

QFont PreviewLetterFont() {
  QFont font;
  font.setFamilies({"Bookman Old Style", "URW Bookman", "TeX Gyre Bonum", "Serif"});
  font.setPixelSize(32);
  font.setBold(true);
  return font;
}

// Group boxes with the caption set into the top border line, as the layout's positions assume:
// controls 16 pixels down then sit clear inside the frame.
const char* const kGroupBoxStyle =
    "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 7px;"
    " top: 0px; padding: 0px; }";

void SetBackground(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  widget.setPalette(palette);
}

// A chooser with a preview of the highlighted picture beside the file list.
class PictureChooserDialog : public QFileDialog {
 public:
  PictureChooserDialog(QWidget* parent, const QString& folder)
      : QFileDialog(parent, QCoreApplication::translate("TPref", kChooserTitle), folder,
                    QString::fromUtf8(kChooserFilter)),
        preview_(new QLabel(this)) {
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setDefaultSuffix("bmp");
    preview_->setFixedSize(kPreviewEdge, kPreviewEdge);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFrameShape(QFrame::StyledPanel);
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
      grid->addWidget(preview_, 1, grid->columnCount(), grid->rowCount() - 1, 1);
    }
    connect(this, &QFileDialog::currentChanged, this,
            [this](const QString& path) { Preview(path); });
  }

 public:
  // Shows a picture in the preview pane, or nothing when it is no readable picture.
  void Preview(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!NamesExistingFile(path) || !size.isValid() ||
        qint64{size.width()} * size.height() > 64LL * 1024 * 1024) {
      preview_->clear();
      return;
    }
    reader.setScaledSize(size.scaled(kPreviewEdge, kPreviewEdge, Qt::KeepAspectRatio));
    const QImage picture = reader.read();
    if (picture.isNull()) {
      preview_->clear();
    } else {
      preview_->setPixmap(QPixmap::fromImage(picture));
    }
  }

 private:
  QLabel* preview_;
};

// A key the dialog shows as the file stores it, through the controls the settings table names:
// a track bar for a number, or a row of radio buttons for a choice, the first button standing
// for the lowest value (for a flag: for true). The grey, the picture and the page have rules of
// their own.
struct TMappedKey {
  const TSettingKey* key;
  QSlider* slider = nullptr;
  std::vector<QRadioButton*> radios;
};

std::vector<TMappedKey> MappedKeys(const QWidget& dialog) {
  std::vector<TMappedKey> mapped;
  for (const TSettingKey& key : SettingKeys()) {
    const QStringList names = QString::fromLatin1(key.controls).split(' ', Qt::SkipEmptyParts);
    TMappedKey control{&key, nullptr, {}};
    if (names.size() == 1 && names.front().startsWith("TB") && key.ranged) {
      control.slider = dialog.findChild<QSlider*>(names.front());
    } else if (names.size() > 1) {
      for (const QString& name : names)
        control.radios.push_back(dialog.findChild<QRadioButton*>(name));
    }
    if (control.slider != nullptr || !control.radios.empty()) mapped.push_back(control);
  }
  return mapped;
}

// The radio button that stands for `value`, or none.
QRadioButton* RadioFor(const TMappedKey& control, int32_t value) {
  const int32_t index =
      control.key->kind == TValueKind::kBoolean ? (value != 0 ? 0 : 1) : value - control.key->low;
  return index >= 0 && index < static_cast<int32_t>(control.radios.size())
             ? control.radios[static_cast<size_t>(index)]
             : nullptr;
}

void ShowValue(const TMappedKey& control, const TSettings& settings) {
  const int32_t value = control.key->IntegerOf(settings);
  if (control.slider != nullptr) {
    control.slider->setValue(value);
  } else if (QRadioButton* radio = RadioFor(control, value)) {
    radio->setChecked(true);
  }
}

void TakeValue(const TMappedKey& control, TSettings& settings) {
  if (control.slider != nullptr) {
    control.key->SetInteger(settings, control.slider->value());
    return;
  }
  // With none checked, the last button's value, as the form's own logic has it.
  size_t index = 0;
  while (index + 1 < control.radios.size() && !control.radios[index]->isChecked())
    ++index;
  control.key->SetInteger(settings, control.key->kind == TValueKind::kBoolean
                                        ? (index == 0 ? 1 : 0)
                                        : control.key->low + static_cast<int32_t>(index));
}

}  // namespace

TPref::TPref(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TPref>()) {
  ui_->setupUi(this);
  setFont(DialogFont());
  for (QGroupBox* box : findChildren<QGroupBox*>())
    box->setStyleSheet(kGroupBoxStyle);
  ui_->ST1->setFont(PreviewLetterFont());
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(400, 296);
  ui_->BB1->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  ui_->BB2->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  // The layout state of the previews: black, with a green letter.
  SetBackground(*ui_->P2, Qt::black);
  SetBackground(*ui_->ST1, Qt::black);
  SetSymbolPreviewColour(0, 128, 0);

  connect(ui_->TB1, &QSlider::valueChanged, this, [this] { TB1Change(); });
  connect(ui_->TB13, &QSlider::valueChanged, this, [this] { TB13Change(); });
  connect(ui_->RB1, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RB1Click();
  });
  connect(ui_->RB2, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RB2Click();
  });
  connect(ui_->RB3, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RB3Click();
  });
  connect(ui_->CB1, &QCheckBox::toggled, this, [this] { CB1Click(); });
  connect(ui_->BBPic, &QPushButton::clicked, this, [this] { BBPicClick(); });
  connect(ui_->BB2, &QPushButton::clicked, this, [this] { BB2Click(); });
  connect(ui_->BB1, &QPushButton::clicked, this, [this] { BB1Click(); });

  showMessage_ = [this](const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, this);
    box.exec();
  };
  choosePicture_ = [this](const QString& folder) { return RunPictureChooser(folder); };
}

TPref::~TPref() = default;

int TPref::GreyOfPosition(int position) {
  return static_cast<int>(nearest(position * 51 / 10.0L));  // exact: halves go to even
}

int TPref::PositionOfGrey(int level) {
  return static_cast<int>(nearest(level * 10 / 51.0L));
}

void TPref::SetTrackMaximum(QSlider& trackBar, int maximum) {
  if (maximum < trackBar.minimum()) return;
  trackBar.setMaximum(maximum);
}

void TPref::SetSymbolPreviewColour(int red, int green, int blue) {
  QPalette palette = ui_->ST1->palette();
  palette.setColor(QPalette::WindowText, QColor(red, green, blue));
  ui_->ST1->setPalette(palette);
}

void TPref::showEvent(QShowEvent* event) {
  if (!shown_) {
    shown_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      move(screen->geometry().center() - rect().center());
    }
    FormShow();
  }
  QDialog::showEvent(event);
}

void TPref::FormShow() {
  const auto& g = Settings.General;
  const auto& v3 = Settings.ThirdVar;
  const ScreenSize screen = CurrentScreenSize();
  auto& f = *ui_;

  // Both chain bounds follow the stored size from the start: a value the reader kept must
  // survive an OK that touched nothing, whether or not the size control's handler runs.
  SetTrackMaximum(*f.TB9, ChainsBound(screen.W, v3.SimSize));
  SetTrackMaximum(*f.TB10, ChainLengthBound(screen.H, v3.SimSize));
  for (const TMappedKey& control : MappedKeys(*this))
    ShowValue(control, Settings);
  // A platform without system colours reads a negative value as its low 24 bits, like any other.
  f.TB1->setValue(PositionOfGrey(RedOf(g.BGColor)));
  const int grey = GreyOfPosition(f.TB1->value());
  SetBackground(*f.P2, QColor(grey, grey, grey));
  SetBackground(*f.ST1, f.P2->palette().color(QPalette::Window));
  ShowPicturePath(g.BGPicPath);
  f.CB1->setChecked(NamesExistingFile(PicturePath()) && g.BGPic);
  f.PC1->setCurrentIndex(g.Laying);
}

void TPref::TB1Change() {
  const int grey = GreyOfPosition(ui_->TB1->value());
  SetBackground(*ui_->P2, QColor(grey, grey, grey));
  SetBackground(*ui_->ST1, ui_->P2->palette().color(QPalette::Window));
}

void TPref::TB13Change() {
  const ScreenSize screen = CurrentScreenSize();
  const int size = ui_->TB13->value();
  SetTrackMaximum(*ui_->TB9, ChainsBound(screen.W, size));
  SetTrackMaximum(*ui_->TB10, ChainLengthBound(screen.H, size));
}

void TPref::RB1Click() {
  SetSymbolPreviewColour(255, 0, 0);
}
void TPref::RB2Click() {
  SetSymbolPreviewColour(0, 128, 0);
}
void TPref::RB3Click() {
  SetSymbolPreviewColour(0, 0, 255);
}

void TPref::ShowPicturePath(const std::string& path) {
  picturePath_ = path;
  // A name that is not in the file-name encoding shows as well as it can; its bytes are kept.
  ui_->E1->setText(QFile::decodeName(QByteArray::fromStdString(path)));
  picturePathText_ = ui_->E1->text();
}

std::string TPref::PicturePath() const {
  const QString text = ui_->E1->text();
  return text == picturePathText_ ? picturePath_ : QFile::encodeName(text).toStdString();
}

void TPref::CB1Click() {
  if (!ui_->CB1->isChecked() || NamesExistingFile(PicturePath())) return;
  ui_->CB1->setChecked(false);
  showMessage_(QApplication::applicationName(),
               QCoreApplication::translate("TPref", kPictureMissingMessage));
}

std::optional<QString> TPref::RunPictureChooser(const QString& folder) {
  PictureChooserDialog chooser(this, folder);
  chooser.resize(kChooserSize);
  if (NamesExistingFile(PicturePath())) {
    chooser.selectFile(ui_->E1->text());
    chooser.Preview(ui_->E1->text());
  }
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return chooser.selectedFiles().first();
}

void TPref::BBPicClick() {
  if (NamesExistingFile(PicturePath())) {
    chooserFolder_ = QFileInfo(ui_->E1->text()).absolutePath() + "/";
  }
  if (const auto chosen = choosePicture_(chooserFolder_)) {
    ShowPicturePath(QFile::encodeName(QFileInfo(*chosen).absoluteFilePath()).toStdString());
  }
  // Choosing a file never ticks "Есть"; a text that names no file takes the tick away.
  if (!NamesExistingFile(PicturePath())) {
    const QSignalBlocker quiet(ui_->CB1);
    ui_->CB1->setChecked(false);
  }
}

void TPref::BB2Click() {
  auto& f = *ui_;
  auto& g = Settings.General;
  for (const TMappedKey& control : MappedKeys(*this))
    TakeValue(control, Settings);
  const QColor grey = f.P2->palette().color(QPalette::Window);
  g.BGColor = MakeColour(grey.red(), grey.green(), grey.blue());
  g.BGPicPath = PicturePath();
  g.BGPic = f.CB1->isChecked() && NamesExistingFile(g.BGPicPath);
  g.Laying = f.PC1->currentIndex();

  try {
    WriteSettings();
  } catch (const ESettingsFileError& error) {
    // The dialog stays open with everything the user set, for another try.
    showMessage_(QApplication::applicationName(), QString::fromUtf8(error.what()) + ".");
    return;
  }
  accept();
}

void TPref::BB1Click() {
  reject();
}

}  // namespace tess
