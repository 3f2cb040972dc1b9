/*
 * Keeps a working list beside the saved list it came from, and judges unsaved work by comparing
 * the lists and the entry texts. Edits touch the working list; reset() replaces both lists, and
 * sync() does so only when no work would be lost. Shortcuts are matched in normalised form, both
 * when finding a free one and when finding a phrase again.
 */
#include "classic/phrase_editor_state.h"

#include <set>

#include "dictionary/client_terms.h"
#include "foundation/text.h"
#include "phrases/personal_phrases.h"

namespace velmora::phrase_editor {
namespace {

std::string text_of(const Json& row, const char* key) {
  if (!row.is_object()) return {};
  auto found = row.find(key);
  return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::string list_line(const Json& row) {
  return text_of(row, "shortcut") + " → " + text::cut(text_of(row, "body"), 70);
}

std::string free_shortcut(const Json& rows, const std::string& wanted) {
  std::set<std::string> taken;
  for (const Json& row : rows)
    taken.insert(client_terms::normalized(text_of(row, "shortcut")));
  std::string candidate = wanted;
  for (int counter = 2; taken.count(client_terms::normalized(candidate)) != 0; ++counter)
    candidate = text::cut(wanted, 35) + std::to_string(counter);
  return candidate;
}

Json saved_phrases(const Json& settings) {
  if (settings.is_object()) {
    auto found = settings.find("phrases");
    if (found != settings.end() && found->is_array()) return *found;
  }
  return Json::array();
}

EditorState::EditorState(const Json& saved) {
  reset(saved);
}

bool EditorState::has_unsaved_work(const EntryPair& entries) const {
  return rows_ != baseline_ || entries != loaded_pair;
}

void EditorState::update(const EntryPair& entries) {
  // Works on a copy, so an exception from validate() leaves the working list, the selection and
  // loaded_pair untouched.
  Json candidate = rows_;
  Json record = {{"shortcut", entries.first}, {"body", entries.second}};
  if (selected_index && *selected_index < candidate.size())
    candidate[*selected_index] = record;
  else
    candidate.push_back(record);
  Json validated = personal_phrases::validate(candidate);
  rows_ = std::move(validated);
  // An added phrase becomes the selected one, so the next update replaces it instead of adding
  // another.
  if (!selected_index || *selected_index >= rows_.size()) selected_index = rows_.size() - 1;
  loaded_pair = entries;
}

// Does not adjust selected_index although later rows move up; the caller clears it afterwards.
void EditorState::remove(std::size_t index) {
  if (index < rows_.size()) rows_.erase(index);
}

void EditorState::reset(const Json& saved) {
  rows_ = saved.is_array() ? saved : Json::array();
  baseline_ = rows_;
  clear_entries();
}

void EditorState::clear_entries() {
  selected_index.reset();
  loaded_pair = {};
}

EditorState::Sync EditorState::sync(const Json& saved, const EntryPair& entries,
                                    std::optional<std::size_t>& reselect) {
  reselect.reset();
  const Json latest = saved.is_array() ? saved : Json::array();
  if (latest == baseline_) return Sync::unchanged;
  if (has_unsaved_work(entries)) return Sync::kept;
  // Taken before reset(), which clears the index and replaces the rows. A phrase that moved from
  // position 2 to 0 is then found again at 0.
  std::optional<std::string> remembered;
  if (selected_index && *selected_index < rows_.size())
    remembered = client_terms::normalized(text_of(rows_[*selected_index], "shortcut"));
  reset(latest);
  if (remembered) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (client_terms::normalized(text_of(rows_[i], "shortcut")) == *remembered) {
        reselect = i;
        break;
      }
    }
  }
  return Sync::adopted;
}

}  // namespace velmora::phrase_editor
