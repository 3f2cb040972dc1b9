/*
 * Switches the showcase between its real catalog, the example catalogs and a preview of the closed
 * page, in development builds. The example buttons prepare the shared host state and then go
 * through toggle_demo(), which swaps the preferences and reloads. The release preview is a further
 * page in the host's stack, left through the back_ callback. refresh() brings the notice and the
 * preview button in line with the host after new content.
 */
#include "pages/desktop_showcase_preview.h"

#include "foundation/app_paths.h"
#include "pages/desktop_showcase_directory.h"
#include "pages/desktop_showcase_masthead.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"

namespace velmora::desktop_showcase {
namespace dm = desktop_modern;

// Only the file name changes: "data/prefs.json" gives "data/product-showcase-demo.json".
std::filesystem::path demo_preferences_path(const std::filesystem::path& preferences_path) {
  return preferences_path.parent_path() / "product-showcase-demo.json";
}

DevelopmentPreviews::DevelopmentPreviews(ShowcaseHost& host, std::function<void()> back,
                                         QObject* parent)
    : QObject(parent), host_(host), back_(std::move(back)) {
  const bool development = app_paths::development();
  dev_tools = new QWidget;
  dev_row = dm::box(dev_tools, 0, 8, true);
  demo_notice =
      readable(product_showcase::AVAILABLE ? "개발 미리보기 · 실제 상품 목록도 확인할 수 있습니다."
                                           : "개발 미리보기 · 배포용 쇼핑몰은 잠겨 있습니다.",
               "pressEyebrow");
  dev_row->addWidget(demo_notice, 1);
  complete_example_button = dm::button(
      "사진·구매 연결 예시", [this] { show_complete_example(); }, "quiet", "shop");
  medicine_example_button = dm::button(
      "약품 분류 예시", [this] { show_medicine_example(); }, "quiet", "pill");
  release_preview_button = dm::button(
      "배포 화면 보기", [this] { show_release_preview(); }, "quiet", "lock");
  dev_row->addWidget(complete_example_button);
  dev_row->addWidget(medicine_example_button);
  dev_row->addWidget(release_preview_button);
  // The first state comes from the built-in constant; refresh() later decides by
  // host_.release_open() instead.
  release_preview_button->setVisible(!product_showcase::AVAILABLE);
  dev_tools->setVisible(development);
  example_button = dm::button(
      "예시 상품 보기", [this] { toggle_demo(); }, "quiet");
  example_button->setVisible(development);
}

QString DevelopmentPreviews::idle_notice() {
  return host_.release_open() ? "개발 미리보기 · 실제 상품 목록도 확인할 수 있습니다."
                              : "개발 미리보기 · 배포용 쇼핑몰은 잠겨 있습니다.";
}

void DevelopmentPreviews::toggle_demo() {
  if (!app_paths::development()) return;
  ShowcaseState& state = host_.state();
  state.demo = !state.demo;
  // Leaving demo mode restores the default example file, so the next plain toggle does not reopen
  // the one-product or medicine example.
  if (!state.demo) state.demo_path = product_showcase::demo_file();
  // Replaced before the reload, so products saved in demo mode go to their own file and the real
  // list stays as it was.
  state.preferences = std::make_unique<product_showcase::Preferences>(
      state.demo ? demo_preferences_path(state.preferences_path) : state.preferences_path);
  demo_notice->setText(state.demo ? "예시 상품 미리보기 · 실제 구매로 이어지지 않습니다."
                                  : idle_notice());
  example_button->setText(state.demo ? "실제 상품 목록 보기" : "예시 상품 보기");
  host_.reset_filters();
  host_.reload();
}

void DevelopmentPreviews::show_complete_example() {
  if (!app_paths::development()) return;
  // Cleared so that toggle_demo() below always flips into demo mode, even when another example is
  // already showing. The path can be set beforehand because the toggle resets it only on the way
  // out.
  host_.state().demo = false;
  host_.state().demo_path = product_showcase::example_file();
  host_.set_section("supplies");
  toggle_demo();
  // Has to follow the toggle, which writes its own general notice.
  demo_notice->setText(
      "상품 1개 완성 예시 · 사진과 판매처 연결을 눌러보세요. 실제 판매 상품은 아닙니다.");
}

void DevelopmentPreviews::show_medicine_example() {
  if (!app_paths::development()) return;
  host_.state().demo = false;
  host_.state().demo_path = product_showcase::medicine_demo_file();
  host_.set_section("medicines");
  toggle_demo();
  // Comes after the toggle, because that resets the filters and reloads the catalog.
  set_medicine_view(host_, "products");
  demo_notice->setText(
      "약품 분류 예시 · 가상의 제조사·약품입니다. 실제 허가·판매·복용 정보가 아닙니다.");
}

void DevelopmentPreviews::show_release_preview() {
  if (!app_paths::development() || host_.release_open()) return;
  if (!release_preview) {
    release_preview = new ShowcaseComingSoonPage(host_.services(), {});
    // Drops the handler the page connected for its empty home callback, so this button runs only
    // the back_ connection made below.
    QObject::disconnect(release_preview->home_button, &QPushButton::clicked, nullptr, nullptr);
    release_preview->home_button->setText("쇼핑몰로 돌아가기");
    connect(release_preview->home_button, &QPushButton::clicked, this, [this](bool) {
      if (back_) back_();
    });
    host_.stack().addWidget(release_preview);
  }
  host_.state().previewing_release = true;
  host_.stack().setCurrentWidget(release_preview);
  // The page ignores the height flag, but the call is needed: its tiles enter the grid only in
  // adapt().
  release_preview->adapt(host_.services().widget().height() < 780);
  host_.sync_back();
}

void DevelopmentPreviews::refresh() {
  const bool open = host_.release_open();
  const bool development = app_paths::development();
  release_preview_button->setVisible(development && !open);
  // When the release opens while its closed page is being previewed, the user is taken back to the
  // showcase.
  if (development && open && host_.state().previewing_release && back_) back_();
  // After a re-read the open release is the server's own list.
  if (!host_.state().demo)
    demo_notice->setText(open ? "개발 미리보기 · 서버의 실제 상품 목록입니다."
                              : "개발 미리보기 · 배포용 쇼핑몰은 잠겨 있습니다.");
}

}  // namespace velmora::desktop_showcase
