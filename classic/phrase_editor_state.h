#pragma once
// The classic phrase editor's working state, apart from its widgets: the
// working list, the saved list it started from, the row being edited and the
// entry texts as last loaded. The page feeds it the entries' texts.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "foundation/json.h"

namespace velmora::phrase_editor {

// The two entries' texts: shortcut and body.
using EntryPair = std::pair<std::string, std::string>;

// One list line: the shortcut, " → " and the first 70 code points of the body.
std::string list_line(const Json& row);

// `wanted` when its normalised form is not taken in `rows`, else its first
// 35 code points followed by 2, 3, … until one is free.
std::string free_shortcut(const Json& rows, const std::string& wanted);

// The saved phrases of a settings record (absent: an empty list).
Json saved_phrases(const Json& settings);

class EditorState {
 public:
  explicit EditorState(const Json& saved);

  const Json& rows() const { return rows_; }
  const Json& baseline() const { return baseline_; }
  std::optional<std::size_t> selected_index;
  EntryPair loaded_pair;

  bool has_unsaved_work(const EntryPair& entries) const;
  // Puts the entries into the working list at the selected row or at the
  // end; a ValueError of the validation passes and nothing changes.
  void update(const EntryPair& entries);
  void remove(std::size_t index);
  // Both lists become copies of `saved`; nothing selected, entries clean.
  void reset(const Json& saved);
  void clear_entries();

  enum class Sync { unchanged, kept, adopted };
  // unchanged: the saved list is the baseline; kept: unsaved work stays and
  // the old baseline with it; adopted: the lists were reset to `saved`, and
  // `reselect` names the position of the formerly selected phrase, if any.
  Sync sync(const Json& saved, const EntryPair& entries, std::optional<std::size_t>& reselect);

 private:
  Json rows_;
  Json baseline_;
};

}  // namespace velmora::phrase_editor
