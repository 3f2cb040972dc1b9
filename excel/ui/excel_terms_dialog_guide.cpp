// The sample workbook and the illustrated guide: saving the sample where the
// user chooses, showing its folder, and the guide window.
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>

#include "excel/ui/excel_terms_dialog.h"

#include "excel/ui/excel_terms_ui.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "qt/qt_paths.h"
#include "window/desktop_modern_prompts.h"

namespace velmora::excel_terms_ui {
namespace {

namespace fs = std::filesystem;
namespace prompts = desktop_modern::prompts;

constexpr const char* kSampleName = "벨모라_단어등록_샘플.xlsx";
constexpr const char* kFilter = "Excel (*.xlsx)";
constexpr const char* kCaption = "샘플 엑셀 저장 · 기본 위치는 바탕화면";

// The path to save to, or nothing when the user cancelled. A name that gets
// ".xlsx" appended may hit a file the save dialog never asked about: the
// user is asked before it is replaced.
std::optional<fs::path> choose_target(QWidget* parent) {
  // The desktop location can be empty on some systems; the home folder is used then.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (folder.isEmpty()) folder = QDir::homePath();
  QString suggested = QDir(folder).filePath(kSampleName);
  // Ends with a usable path or a cancel. Typing "words" becomes "words.xlsx"; if that file exists
  // and the user declines to replace it, the save dialog opens again with "words.xlsx" suggested.
  for (;;) {
    QString chosen = prompts::save_file(parent, kCaption, suggested, kFilter);
    if (chosen.isEmpty()) return std::nullopt;
    // The comparison ignores case, so "A.XLSX" is taken as it is. The save dialog saw this exact
    // name, so no second question is needed.
    if (chosen.toLower().endsWith(".xlsx")) return qt_paths::to_path(chosen);
    chosen += ".xlsx";
    std::error_code ignored;
    // If the check itself fails, the file counts as absent and no question is asked; the copy then
    // succeeds or reports the error.
    if (!fs::exists(qt_paths::to_path(chosen), ignored) ||
        prompts::question(parent, "샘플 엑셀 저장",
                          "같은 이름의 파일이 이미 있습니다. 바꿀까요?\n" + chosen))
      return qt_paths::to_path(chosen);
    suggested = chosen;
  }
}

}  // namespace

// Reached from the dialog's own button and from the guide. Cancelling changes nothing.
void ExcelTermsDialog::template_() {
  const std::optional<fs::path> target = choose_target(this);
  if (!target) return;
  try {
    // Overwriting is allowed because the question of replacing a file was settled while choosing
    // the target.
    fs::copy_file(assets() / "autocomplete-grouped-example.xlsx", *target,
                  fs::copy_options::overwrite_existing);
    // Set only after the copy succeeded, so a failed attempt leaves the previously saved path and
    // its folder button valid.
    saved_file = platform::path_text(platform::canonical_path(*target));
    saved_path->setText("저장 위치: " + QString::fromStdString(*saved_file));
    saved_path->show();
    saved_folder->show();
    summary->setText(
        "샘플을 저장했습니다. 「등록용어」 시트의 E열에 자주 쓰는 단어만 적고 저장한 뒤 "
        "불러오세요.");
  } catch (const std::exception& e) {
    error(e);
  }
}

void ExcelTermsDialog::open_saved_folder() {
  if (!saved_file) return;
  // Opens the folder that holds the sample, not the workbook itself.
  const fs::path folder = platform::to_path(*saved_file).parent_path();
  prompts::open_url(QUrl::fromLocalFile(qt_paths::to_qstring(folder)));
}

// Modal: exec returns only when the guide closes, so the guide and its widgets can live on this
// stack frame.
void ExcelTermsDialog::show_guide() {
  QDialog guide(this);
  guide.setWindowTitle("E열에 단어만 적으세요");
  desktop_modern::fit_dialog(&guide, this, 1040, 720);
  auto* outer = new QVBoxLayout(&guide);
  outer->setContentsMargins(24, 24, 24, 24);
  outer->setSpacing(16);
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  layout->addWidget(example_heading());
  layout->addWidget(example_picture());
  auto* steps = new QLabel(
      "1. 아래 「샘플 엑셀 다운로드」를 눌러 바탕화면에 저장하세요.\n"
      "2. 「등록용어」 시트의 노란색 E열에 자주 쓰는 단어를 적으세요.\n"
      "   첫 줄 「하위코드명칭」은 그대로 두고, E2부터 한 줄에 하나씩 적으면 됩니다.\n"
      "   필요 없는 예시는 지우세요. 다른 칸은 작성하지 않아도 됩니다.\n"
      "3. 저장 후 「엑셀 파일 불러오기」를 누르고 아래의 「선택한 ○개 등록」 버튼을 누르세요.");
  steps->setWordWrap(true);
  layout->addWidget(steps);
  QScrollArea* area = desktop_modern::scrolled(content);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->setFrameShape(QFrame::NoFrame);
  outer->addWidget(area, 1);
  auto* row = new QHBoxLayout;
  auto* download = new QPushButton("샘플 엑셀 다운로드");
  // The guide is a child of the import dialog and inherits its style sheet, so this name gives the
  // main-button look here too.
  download->setObjectName("registerTerms");
  // Runs the import dialog's template_, so the saved path appears in that window and the guide
  // stays open.
  connect(download, &QPushButton::clicked, this,
          [this] { desktop_modern::guarded("the guide's download", [&] { template_(); }); });
  // Enter triggers the download rather than the close button.
  download->setDefault(true);
  row->addWidget(download);
  auto* close = new QPushButton("닫기");
  connect(close, &QPushButton::clicked, &guide, &QDialog::accept);
  row->addWidget(close);
  outer->addLayout(row);
  guide.exec();
}

}  // namespace velmora::excel_terms_ui
