// Building the reference page, its search, detail, link and end.
#include "classic/pharmacy_reference.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "classic/background_worker.h"
#include "classic/desktop_scroll.h"
#include "classic/pharmacy_reference_data.h"
#include "classic/tk_look.h"
#include "foundation/errors.h"

namespace velmora::pharmacy_reference {
namespace {

// Interval at which the page asks whether a background job has finished.
constexpr int POLL_MS = 100;

// Null, false and an empty object or array count as empty. A number does not, not even zero.
bool empty_value(const Json& value) {
  if (value.is_null()) return true;
  if (value.is_object() || value.is_array() || value.is_string()) return value.empty();
  if (value.is_boolean()) return !value.get<bool>();
  return false;
}

// Runs one reference page: slow reads go to the worker, and timer steps poll the jobs and update
// the widgets. It must be owned by a shared_ptr before build(), since its commands and timers call
// shared_from_this().
class Page : public std::enable_shared_from_this<Page> {
 public:
  // Members are initialised in the order they are declared, not listed: tk_ is taken from host_,
  // and both variables need tk_. Keep that order when adding fields.
  Page(PageHost host, std::string window)
      : host_(std::move(host)),
        tk_(host_.interp),
        window_(std::move(window)),
        query_(tk_),
        status_(tk_, "제품명·성분명·품목기준코드로 검색하세요.") {}
  // The list is already empty if destroyed() ran first.
  ~Page() {
    for (const std::string& name : commands_)
      tk_.delete_command(name);
  }

  void build();
  std::shared_ptr<PageView> view() { return view_; }

 private:
  std::string command(std::string_view hint, std::function<void(const classic_tk::Args&)> fn);
  void later(std::function<void()> step);
  // True once the frame was destroyed or the window no longer exists; later() then drops its step.
  bool gone() { return !alive_ || !tk_.exists(window_); }
  void covered(const std::shared_ptr<classic::Job>& job);
  void build_search(const Json& record);
  void search();
  void collect(const std::shared_ptr<classic::Job>& job);
  void show_detail();
  void collect_detail(const std::shared_ptr<classic::Job>& job, std::uint64_t generation,
                      const std::string& ident);
  void open_item();
  void destroyed(const std::string& widget);

  PageHost host_;
  classic_tk::Interp& tk_;
  std::string window_;
  std::shared_ptr<PageView> view_ = std::make_shared<PageView>();
  classic_tk::Variable query_;
  classic_tk::Variable status_;
  classic::BackgroundWorker worker_;
  std::shared_ptr<classic::Job> running_;
  std::optional<std::string> opened_;
  std::uint64_t detail_generation_ = 0;
  std::vector<std::string> commands_;
  bool alive_ = true;
};

std::string Page::command(std::string_view hint, std::function<void(const classic_tk::Args&)> fn) {
  // The page lives as long as its commands: they go with its frame.
  std::shared_ptr<Page> self = shared_from_this();
  // The alive_ check stops a command that Tk still calls while the page is being torn down.
  std::string name = tk_.command(hint, [self, fn](const classic_tk::Args& args) {
    if (self->alive_) fn(args);
    return classic_tk::Reply();
  });
  commands_.push_back(name);
  return name;
}

// Runs step once after the poll interval, unless the page has gone by then. The shared reference
// held here is what makes the bare this in the callers' steps valid. A step that wants to run
// again must call later() itself.
void Page::later(std::function<void()> step) {
  host_.timers.after(POLL_MS, [self = shared_from_this(), step = std::move(step)] {
    if (!self->gone()) step();
  });
}

// Shows only the heading at first and asks the worker for the coverage record. The search widgets,
// or a notice in their place, follow in covered() when the answer is there.
void Page::build() {
  view_->frame = tk_.path(window_, "reference");
  tk_.eval({"ttk::frame", view_->frame, "-padding", "18"});
  tk_.eval({"pack", view_->frame, "-fill", "both", "-expand", "1"});
  const std::string heading = tk_.path(view_->frame, "heading");
  tk_.eval({"ttk::label", heading, "-text", "약품·성분 검색", "-style", "Section.TLabel"});
  tk_.eval({"pack", heading, "-anchor", "w"});
  // The frame's end is the page's end. %W passes the widget's path so that destroyed() can check
  // which one went.
  tk_.eval({"bind", view_->frame, "<Destroy>",
            tk_.list({command("reference_destroyed",
                              [this](const classic_tk::Args& args) {
                                if (args.size() > 1) destroyed(args[1]);
                              }),
                      "%W"})});
  // The view may outlive the page, so its functions hold weak references. They answer with an
  // empty string or false once the page is gone.
  std::weak_ptr<Page> weak = weak_from_this();
  view_->status = [weak] {
    auto self = weak.lock();
    return self ? self->status_.get() : std::string();
  };
  view_->opened = [weak] {
    auto self = weak.lock();
    return self && self->opened_ ? *self->opened_ : std::string();
  };
  view_->searching = [weak] {
    auto self = weak.lock();
    return self && self->running_ && !self->running_->done();
  };
  auto job = worker_.submit([] { return coverage(); });
  later([this, job] { covered(job); });
}

// Polls until the coverage job is done, then builds the search or shows the notice.
void Page::covered(const std::shared_ptr<classic::Job>& job) {
  if (!job->done()) {
    later([this, job] { covered(job); });
    return;
  }
  // A read that fails with either error leaves the record null, so it ends in the same notice as
  // an empty one.
  Json record;
  try {
    record = job->take();
  } catch (const OsError&) {
  } catch (const ValueError&) {
  }
  if (empty_value(record)) {
    view_->notice = tk_.path(view_->frame, "notice");
    tk_.eval({"ttk::label", view_->notice, "-text",
              "확장 자료가 없거나 읽을 수 없습니다. 자료 수집 상태를 확인하세요."});
    tk_.eval({"pack", view_->notice, "-anchor", "w"});
    return;
  }
  build_search(record);
}

// Lays out the search row, result list, status line, description and link, and connects them to
// search(), show_detail() and open_item().
void Page::build_search(const Json& record) {
  const std::string& frame = view_->frame;
  view_->coverage = tk_.path(frame, "coverage");
  tk_.eval({"ttk::label", view_->coverage, "-text", coverage_text(record), "-wraplength", "900"});
  tk_.eval({"pack", view_->coverage, "-anchor", "w", "-pady", "8"});
  const std::string row = tk_.path(frame, "search");
  tk_.eval({"ttk::frame", row});
  tk_.eval({"pack", row, "-fill", "x"});
  view_->entry = tk_.path(row, "query");
  tk_.eval({"ttk::entry", view_->entry, "-textvariable", query_.name()});
  tk_.eval({"pack", view_->entry, "-side", "left", "-fill", "x", "-expand", "1"});

  // The list, the status line and the description share what the window
  // leaves them. The description takes the room a tall window gives; in a
  // short one the list and the description give up lines alike, so neither
  // shrinks to a single line.
  const std::string lists = tk_.path(frame, "lists");
  tk_.eval({"ttk::frame", lists});
  tk_.eval({"grid", "columnconfigure", lists, "0", "-weight", "1"});
  tk_.eval({"grid", "rowconfigure", lists, "2", "-weight", "1"});
  // Grid takes missing space only from rows with a weight. If the rows ask for 500 px and get 400,
  // the list gets weight 1 and shrinks along with the description. At 600 px its weight is 0 and
  // the description alone takes the extra 100.
  tk_.eval({"bind", lists, "<Configure>",
            tk_.list({command("reference_share",
                              [this, lists](const classic_tk::Args& args) {
                                if (args.size() < 2) return;
                                const bool short_of_room =
                                    std::atoi(args[1].c_str()) <
                                    std::atoi(tk_.eval({"winfo", "reqheight", lists}).c_str());
                                tk_.eval({"grid", "rowconfigure", lists, "0", "-weight",
                                          short_of_room ? "1" : "0"});
                              }),
                      "%h"})});
  view_->tree = tk_.path(lists, "results");
  tk_.eval({"ttk::treeview", view_->tree, "-columns", tk_.list({"supplier", "state", "category"}),
            "-show", tk_.list({"tree", "headings"}), "-height", "6", "-selectmode", "browse"});
  const std::vector<std::array<std::string, 3>> columns = {{"#0", "제품명", "300"},
                                                           {"supplier", "업체", "160"},
                                                           {"state", "상태", "90"},
                                                           {"category", "구분", "130"}};
  for (const auto& [column, title, width] : columns) {
    tk_.eval({view_->tree, "heading", column, "-text", title});
    tk_.eval({view_->tree, "column", column, "-width", width, "-minwidth", "60"});
  }
  tk_.eval({"grid", view_->tree, "-row", "0", "-sticky", "nsew", "-pady", tk_.list({"10", "4"})});
  const std::string status = tk_.path(lists, "status");
  tk_.eval({"ttk::label", status, "-textvariable", status_.name()});
  tk_.eval({"grid", status, "-row", "1", "-sticky", "w"});

  const std::string start = command("reference_search", [this](auto&) { search(); });
  view_->search_button = tk_.path(row, "go");
  tk_.eval({"ttk::button", view_->search_button, "-text", "검색", "-command", start});
  tk_.eval({"pack", view_->search_button, "-side", "right", "-padx", tk_.list({"8", "0"})});
  tk_.eval({"bind", view_->entry, "<Return>", start});
  tk_.eval({"bind", view_->tree, "<<TreeviewSelect>>",
            command("reference_select", [this](auto&) { show_detail(); })});
  view_->link_button = tk_.path(frame, "link");
  tk_.eval({"ttk::button", view_->link_button, "-text", "식약처 최신 원문 열기 ↗", "-command",
            command("reference_link", [this](auto&) { open_item(); })});
  // The link stays disabled until collect_detail has shown a product, because open_item needs
  // opened_.
  tk_.eval({view_->link_button, "state", "disabled"});
  // Packed from the bottom before the lists, so a short window shrinks the
  // lists rather than hiding the link below them.
  tk_.eval({"pack", view_->link_button, "-side", "bottom", "-anchor", "w"});
  tk_.eval({"pack", lists, "-fill", "both", "-expand", "1"});
  const desktop_scroll::ScrolledText box(
      tk_, lists, {"-wrap", "word", "-height", "10", "-font", classic::font(tk_, 10)});
  view_->detail = box.text();
  tk_.eval({"grid", box.frame(), "-row", "2", "-sticky", "nsew", "-pady", "8"});
  // The description is only for reading; its text is changed through replace_text.
  tk_.eval({view_->detail, "configure", "-state", "disabled"});
  tk_.eval({"focus", view_->entry});
}

// Clears everything that belongs to the previous result before starting the new search. A call
// while a search is still running is ignored, so two searches never fill the list together.
void Page::search() {
  if (running_ && !running_->done()) return;
  opened_.reset();
  ++detail_generation_;  // a detail still on its way belongs to the old list
  tk_.eval({view_->link_button, "state", "disabled"});
  // The children of the empty item are the top-level rows, so this removes the whole list.
  tk_.eval({view_->tree, "delete", tk_.eval({view_->tree, "children", ""})});
  classic::replace_text(tk_, view_->detail, "");
  status_.set("검색 중…");
  // The text is copied before the job starts, so the worker does not touch the Tk variable and
  // later typing does not alter the search.
  const std::string query = query_.get();
  running_ = worker_.submit([query] { return find_products(query); });
  later([this, job = running_] { collect(job); });
}

// Polls the search job, then fills the list. Either read error replaces the status line with a
// message.
void Page::collect(const std::shared_ptr<classic::Job>& job) {
  if (!job->done()) {
    later([this, job] { collect(job); });
    return;
  }
  try {
    const std::vector<ListedRow> rows = listed_rows(job->take());
    // The product's id becomes the row's id, which lets show_detail take it straight from the
    // selection.
    for (const ListedRow& row : rows)
      tk_.eval({view_->tree, "insert", "", "end", "-id", row.id, "-text", row.name, "-values",
                tk_.list({row.supplier, row.status, row.category})});
    status_.set(search_status(rows.size()));
  } catch (const OsError&) {
    status_.set("자료를 읽지 못했습니다.");
  } catch (const ValueError&) {
    status_.set("자료를 읽지 못했습니다.");
  }
}

void Page::show_detail() {
  const auto chosen = tk_.split(tk_.eval({view_->tree, "selection"}));
  // Clearing the list can also change the selection, and then there is no product to load.
  if (chosen.empty()) return;
  const std::string ident = chosen.front();
  // Each selection gets a new number. If A is chosen as 1 and B as 2 before A has loaded, A's next
  // poll finds 1 against 2 and stops, so a slow answer cannot overwrite the newer one.
  const std::uint64_t generation = ++detail_generation_;
  // Reading and formatting both happen in the job. The text is wrapped as Json because that is
  // what a job hands back.
  auto job = worker_.submit([ident] { return Json(detail_text(detail(Json(ident)))); });
  later([this, job, generation, ident] { collect_detail(job, generation, ident); });
}

void Page::collect_detail(const std::shared_ptr<classic::Job>& job, std::uint64_t generation,
                          const std::string& ident) {
  // Checked before done(), so an outdated request stops polling at once instead of waiting for its
  // job.
  if (generation != detail_generation_) return;
  if (!job->done()) {
    later([this, job, generation, ident] { collect_detail(job, generation, ident); });
    return;
  }
  try {
    classic::replace_text(tk_, view_->detail, job->take().get<std::string>());
    // Set only after the text was taken and shown, so the link names the product on screen.
    opened_ = ident;
    tk_.eval({view_->link_button, "state", "!disabled"});
  } catch (const OsError&) {
    // The link must not go on naming the product shown before.
    classic::replace_text(tk_, view_->detail, "상세 자료를 읽지 못했습니다.");
    opened_.reset();
    tk_.eval({view_->link_button, "state", "disabled"});
  } catch (const ValueError&) {
    classic::replace_text(tk_, view_->detail, "상세 자료를 읽지 못했습니다.");
    opened_.reset();
    tk_.eval({view_->link_button, "state", "disabled"});
  }
}

// Does nothing without a shown product, without a link for it, or when the host gave no way to
// open links.
void Page::open_item() {
  if (!opened_) return;
  if (const auto link = item_link(*opened_); link && host_.open_link) host_.open_link(*link);
}

// Ends the page when its own frame is destroyed; other widgets and repeated calls are ignored.
// alive_ goes false first so that commands and polls stop before the worker is shut down.
void Page::destroyed(const std::string& widget) {
  if (widget != view_->frame || !alive_) return;
  alive_ = false;
  worker_.shutdown();
  // The page and its commands hold each other, so deleting the commands is what lets the page be
  // freed.
  for (const std::string& name : commands_)
    tk_.delete_command(name);
  commands_.clear();
}

}  // namespace

// The local pointer may go at the end, because the page's commands and its pending timer keep it
// alive.
std::shared_ptr<const PageView> build_legacy_page(PageHost host, const std::string& window) {
  auto page = std::make_shared<Page>(std::move(host), window);
  page->build();
  return page->view();
}

// The section is ignored; every section gets the same page.
std::shared_ptr<const PageView> build_page(PageHost host, const std::string& window,
                                           const std::string& /*section*/) {
  return build_legacy_page(std::move(host), window);
}

// Creates a separate toplevel and puts the page in it. The view is not needed here, and the caller
// gets the window's path.
std::string open_window(PageHost host, const std::string& parent) {
  classic_tk::Interp& tk = host.interp;
  const std::string window = tk.path(parent, "reference");
  tk.eval({"toplevel", window});
  tk.eval({"wm", "title", window, "약품 자료 · 식약처 공식 수집본"});
  tk.eval({"wm", "geometry", window, "980x760"});
  tk.eval({"wm", "minsize", window, "780", "550"});
  build_page(std::move(host), window);
  return window;
}

}  // namespace velmora::pharmacy_reference
