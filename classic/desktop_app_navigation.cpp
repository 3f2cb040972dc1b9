// Sub-pages in place of the home page: built once by their builder, kept
// with their state after Back, destroyed when finished.
#include <algorithm>

#include "classic/desktop_app.h"
#include "classic/desktop_guide.h"
#include "classic/desktop_theme.h"

namespace velmora::desktop_app {

namespace {

// Shows sub-pages in the main window by packing one frame and unpacking the others, so a hidden
// page keeps its widgets and input. The first navigate() to a key builds the page and later ones
// show it again; finish_page() goes home and destroys it. subpages_ and contents_ are keyed by
// page, hooks_ by content frame, and discard_page() clears all three together. The guide remembers
// the page it was opened from and returns there instead of home.
constexpr char GUIDE_FAILED[] = "사용 가이드를 열지 못했습니다.";

template <typename List>
auto find_key(List& list, const std::string& key) {
  return std::find_if(list.begin(), list.end(),
                      [&](const auto& entry) { return entry.first == key; });
}

}  // namespace

std::string App::content_of(const std::string& key) const {
  auto found = contents_.find(key);
  return found == contents_.end() ? std::string() : found->second;
}

// Creates an empty entry on first use, so a builder can set the hooks of its frame directly.
PageHooks& App::hooks(const std::string& content) {
  return hooks_[content];
}

// The key must be in subpages_, and the caller must already have unpacked whatever was showing.
void App::show_subpage(const std::string& key) {
  auto page = find_key(subpages_, key);
  active_page_ = key;
  pack(page->second, {"-fill", "both", "-expand", "1"});
}

void App::navigate(const std::string& key, const std::string& title, const Builder& build) {
  if (active_page_) {
    auto shown = find_key(subpages_, *active_page_);
    if (shown != subpages_.end()) interp_->eval({"pack", "forget", shown->second});
  }
  interp_->eval({"pack", "forget", home_page_});
  // The title and builder matter for a page that does not exist yet; an existing one is shown as
  // it was left.
  if (find_key(subpages_, key) == subpages_.end()) {
    const std::string page =
        widget("ttk::frame", ".", "subpage", {"-padding", "20", "-style", "Page.TFrame"});
    // Registered before the builder runs, so that open_guide() can discard a page whose builder
    // threw.
    subpages_.emplace_back(key, page);
    const std::string bar = widget("ttk::frame", page, "titlebar", {"-style", "Page.TFrame"});
    pack(bar, {"-fill", "x", "-pady", "0 12"});
    const std::string back =
        widget("ttk::button", bar, "back",
               {"-text", "← 뒤로가기", "-command",
                key == "guide" ? callback("close_guide", [this] { close_guide(); })
                               : callback("go_back", [this] { go_back(); })});
    pack(back, {"-side", "left"});
    // The section style paints the content's white; this heading sits on the page.
    pack(widget("ttk::label", bar, "title",
                {"-text", title, "-style", "Section.TLabel", "-background", desktop_theme::PAGE}),
         {"-side", "left", "-padx", "18"});
    if (key != "guide") {
      pack(widget("ttk::button", bar, "guide",
                  {"-text", "사용 가이드", "-command",
                   callback("open_guide", [this] { open_guide(); })}),
           {"-side", "right"});
    }
    const std::string content = widget("ttk::frame", page, "content");
    pack(content, {"-fill", "both", "-expand", "1"});
    contents_[key] = content;
    build(content);
  }
  show_subpage(key);
  // Runs on the first visit too, once the page is packed. close_guide() calls show_subpage()
  // directly, so returning from the guide does not run it.
  auto hooks = hooks_.find(contents_.at(key));
  if (hooks != hooks_.end() && hooks->second.on_show) hooks->second.on_show();
}

// Leads straight to the home page whatever was open before; there is no stack of visited pages.
void App::go_back() {
  if (active_page_) {
    auto shown = find_key(subpages_, *active_page_);
    if (shown != subpages_.end()) interp_->eval({"pack", "forget", shown->second});
  }
  active_page_.reset();
  pack(home_page_, {"-fill", "both", "-expand", "1"});
}

void App::finish_page(const std::string& key) {
  go_back();
  discard_page(key);
}

// Leaves active_page_ alone, so callers must see to what is shown. The frame path is copied
// because the erase destroys the entry holding it.
void App::discard_page(const std::string& key) {
  auto page = find_key(subpages_, key);
  if (page == subpages_.end()) return;
  const std::string frame = page->second;
  subpages_.erase(page);
  auto content = contents_.find(key);
  if (content != contents_.end()) {
    hooks_.erase(content->second);
    contents_.erase(content);
  }
  // The guide object goes before the widgets it was built on.
  if (key == "guide") quick_guide_.reset();
  interp_->eval({"destroy", frame});
}

void App::open_guide() {
  // Opening the guide from within the guide keeps the earlier target; otherwise Back would lead to
  // the guide itself. No value means the home page.
  if (active_page_ != std::optional<std::string>("guide")) guide_return_ = active_page_;
  try {
    navigate("guide", "3분 사용 가이드", [this](const std::string& content) {
      quick_guide_ = std::make_unique<desktop_guide::QuickGuide>(*interp_, content, this);
    });
    // A guide built earlier is kept, so this shows the section it was last on.
    quick_guide_->show(quick_guide_->index());
  } catch (const std::exception&) {
    // A page the guide could not be built in is no guide: the next opening
    // builds it anew. The user stays where the guide was opened.
    if (!quick_guide_) discard_page("guide");
    close_guide();
    status_->set(GUIDE_FAILED);
  }
}

void App::close_guide() {
  const std::optional<std::string> taken = guide_return_;
  go_back();
  // The page may have been finished in the meantime; then the home page packed by go_back() stays.
  if (taken && *taken != "guide" && find_key(subpages_, *taken) != subpages_.end()) {
    interp_->eval({"pack", "forget", home_page_});
    show_subpage(*taken);
  }
}

void App::open_pharmacy_reference(const std::string& section) {
  navigate("pharmacy", "약국 업무 도우미", [this, section](const std::string& content) {
    if (options_.pharmacy_page) options_.pharmacy_page(*this, content, section);
  });
}

void App::open_news() {
  status_->set("서버 연결판의 최신소식 서비스는 아직 연결 준비 중입니다.");
}

}  // namespace velmora::desktop_app
