// Every refusal of the built-in self-check, reached by planting its cause in
// the program's own check run in this process: a dictionary without the
// checked terms, a window that opens too narrow, a page too many, a missing
// brand picture, an unsaved phrase in the editor, a settings file that cannot
// be written, Excel lists that crowd out the saved phrase, a hidden update
// button. The first row plants nothing and passes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/priority_terms.h"
#include "excel/term_lookup.h"
#include "excel/ui/excel_terms_ui.h"
#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "launcher/app/hybrid_launcher_check.h"
#include "qt/edition_pages.h"
#include "tests/dictionary/dataset_fixture.h"
#include "tests/support/sandbox.h"
#include "window/desktop_modern_phrases_page.h"
#include "window/desktop_modern_prompts.h"
#include "window/desktop_modern_window.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using desktop_modern::ModernWindow;
using Plant = std::function<void(ModernWindow&)>;

// Runs a plant on the main window when the check first shows it.
class OnShow : public QObject {
 public:
  explicit OnShow(Plant plant) : plant_(std::move(plant)) { qApp->installEventFilter(this); }
  ~OnShow() override { qApp->removeEventFilter(this); }
  OnShow(const OnShow&) = delete;
  OnShow& operator=(const OnShow&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (plant_ && event->type() == QEvent::Show) {
      if (auto* window = dynamic_cast<ModernWindow*>(watched)) {
        Plant plant = std::move(plant_);
        plant_ = nullptr;
        plant(*window);
      }
    }
    return false;
  }

 private:
  Plant plant_;
};

// A program folder of the check's own while it lives: the build's assets less
// the file named, and the build's starting dictionary or one made of sources.
class ProgramFolder {
 public:
  ProgramFolder(const std::string& missing_asset, const dataset::Sources* sources)
      : original_(app_paths::root()) {
    fs::copy(original_ / "assets", folder_ / "assets", fs::copy_options::recursive);
    if (!missing_asset.empty()) fs::remove(folder_ / "assets" / missing_asset);
    if (sources)
      testing::build_set(folder_ / "data", *sources, 1);
    else
      fs::copy(original_ / "data", folder_ / "data", fs::copy_options::recursive);
    app_paths::set_root_for_testing(folder_.path());
  }
  ~ProgramFolder() { app_paths::set_root_for_testing(original_); }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

 private:
  fs::path original_;
  testing::TempDir folder_;
};

dataset::Sources unrelated_terms() {
  dataset::Sources s;
  s.clinical.push_back({"두통", "Headache", "KCD9", "R51", "9", {}, {}, {"internal-medicine"}});
  s.pharmacy.push_back({"바이딜", "바이딜", "Bidil", "product", "starter", {}});
  return s;
}

// Ten list rows for every query: more than the candidate list holds.
std::vector<Json> crowded_lists(const std::string&, const Json&, int) {
  std::vector<Json> rows;
  for (int i = 0; i < 10; ++i)
    rows.push_back(Json{{"display", "목록 단어 " + std::to_string(i)}, {"source", "엑셀"}});
  return rows;
}

class SelfCheckRefusals : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    excel_terms::install_provider();
    excel_terms_ui::install();
  }
  void SetUp() override {
    // A question (the editor's "discard your text?") is answered No.
    previous_hook_ =
        desktop_modern::prompts::set_hook([this](const desktop_modern::prompts::Prompt& asked) {
          questions_.push_back(asked.title.toStdString());
          return QVariant(false);
        });
    previous_temp_ =
        std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
    ::setenv("TMPDIR", temporary_.path().c_str(), 1);
  }
  void TearDown() override {
    desktop_modern::prompts::set_hook(std::move(previous_hook_));
    if (previous_temp_)
      ::setenv("TMPDIR", previous_temp_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    excel_terms::install_provider();
  }
  // No folder of the check is left in the temporary-files folder.
  bool nothing_left() const {
    for (const auto& entry : fs::directory_iterator(temporary_.path()))
      if (entry.path().filename().string().starts_with("velmora-hybrid-self-check-")) return false;
    return true;
  }

  testing::TempDir temporary_;
  std::optional<std::string> previous_temp_;
  desktop_modern::prompts::Hook previous_hook_;
  std::vector<std::string> questions_;
};

TEST_F(SelfCheckRefusals, EachRefusalIsReachedByItsCause) {
  const dataset::Sources unrelated = unrelated_terms();
  struct Case {
    const char* refusal;  // empty: the check passes
    Plant plant;
    std::string missing_asset;
    const dataset::Sources* dictionary = nullptr;
    bool crowded = false;
  };
  const Case cases[] = {
      {"", {}},
      {"Local autocomplete self-check failed", {}, "", &unrelated},
      {"Desktop UI did not open", [](ModernWindow& window) { window.setFixedSize(420, 600); }},
      {"Unexpected desktop pages",
       [](ModernWindow& window) {
         window.pages = std::make_unique<edition_pages::LazyPages>(
             window, *window.stack,
             std::map<std::string, edition_pages::PageFactory>{
                 {"phrases", [](QWidget&) { return new QWidget; }},
                 {"settings", [](QWidget&) { return new QWidget; }},
                 {"news", [](QWidget&) { return new QWidget; }}});
         for (const char* key : {"phrases", "settings", "news"})
           (*window.pages)[key];
       }},
      {"Velmora brand assets missing", {}, "velmora.svg"},
      {"Phrase example failed",
       [](ModernWindow& window) { window.phrases_page()->shortcut->setText("쓰던 단축어"); }},
      {"Phrase save failed",
       [](ModernWindow& window) { fs::create_directory(window.controller().settings_path()); }},
      {"Saved phrase autocomplete failed", {}, "", nullptr, true},
      {"Program update button hidden in compact window",
       [](ModernWindow& window) { window.update->hide(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.refusal ? c.refusal : "nothing planted");
    std::optional<ProgramFolder> folder;
    if (!c.missing_asset.empty() || c.dictionary) folder.emplace(c.missing_asset, c.dictionary);
    if (c.crowded) priority_terms::set_excel_provider(crowded_lists);
    OnShow on_show(c.plant);
    std::string refused;
    try {
      const Json report = hybrid_launcher::check(false);
      EXPECT_EQ(report["ok"], true);
    } catch (const RuntimeError& failure) {
      refused = failure.what();
    }
    EXPECT_EQ(refused, c.refusal);
    EXPECT_EQ(questions_, std::string(c.refusal) == "Phrase example failed"
                              ? std::vector<std::string>{"다른 예시 가져오기"}
                              : std::vector<std::string>{});
    questions_.clear();
    EXPECT_TRUE(nothing_left()) << "the check's folder stays behind";
    excel_terms::install_provider();
  }
}

}  // namespace
}  // namespace velmora
