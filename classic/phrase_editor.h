#pragma once
// The classic phrase editor page: the saved phrases in a list, a working list
// edited through two entries, and a save that merges three ways with phrases
// saved elsewhere in the meantime, then switches autocomplete on.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "classic/phrase_editor_state.h"
#include "classic/tk/tcl_interp.h"
#include "foundation/json.h"

namespace velmora::phrase_editor {

// What a sub-page offers its window: run when shown, and asked before an update.
struct PageHooks {
  std::function<void()> on_show;
  std::function<bool()> has_unsaved_work;
};

// What the page needs of the window that hosts it.
class EditorHost {
 public:
  virtual ~EditorHost() = default;
  virtual classic_tk::Interp& interp() = 0;
  // The settings record the window holds, and its replacement after a write.
  virtual Json settings() const = 0;
  virtual void set_settings(Json value) = 0;
  // Where a save writes the settings record.
  virtual std::filesystem::path settings_path() const;
  // The inner frame of a scrolling area made in `parent`.
  virtual std::string scroll_content(const std::string& parent) = 0;
  // Shows sub-page `key`, building it once with build(content frame).
  virtual void navigate(const std::string& key, const std::string& title,
                        std::function<void(const std::string& content)> build) = 0;
  virtual void finish_page(const std::string& key) = 0;
  // ValueError when the settings file may not be written (it failed to load).
  virtual void ensure_settings_writable() {}
  // The container's hooks; empty hooks detach them.
  virtual void set_page_hooks(const std::string& container, PageHooks hooks) = 0;
  // Autocomplete on: the engine, the switch button's text, the tray's tooltip.
  virtual void set_inline_enabled(bool enabled) = 0;
  virtual void set_switch_text(const std::string& text) = 0;
  virtual void tooltip(const std::string& text) = 0;
  virtual void set_status(const std::string& text) = 0;
};

// The page's widgets and operations.
class PhraseEditorHandle {
 public:
  std::string listing;
  std::string shortcut;
  std::string body;
  std::map<std::string, std::string> buttons;

  virtual ~PhraseEditorHandle() = default;
  virtual std::string status() const = 0;
  virtual void sync_saved() = 0;
  virtual bool has_unsaved_work() const = 0;
  virtual bool load_draft(const Json& row) = 0;
  virtual void save() = 0;
  virtual void cancel() = 0;
  virtual void new_phrase() = 0;
  virtual void select() = 0;
  virtual bool update() = 0;
  virtual void delete_selected() = 0;
  // The working list itself.
  virtual const Json& rows() const = 0;
};

// Opens the page as the window's sub-page "phrases".
void editor(std::shared_ptr<EditorHost> app);

// Builds the page into `window`; with on_finish it stays open after a save
// or a cancel (embedded), else those close the sub-page.
std::shared_ptr<PhraseEditorHandle> build_editor(std::shared_ptr<EditorHost> app,
                                                 const std::string& window,
                                                 std::function<void()> on_finish = {});

}  // namespace velmora::phrase_editor
