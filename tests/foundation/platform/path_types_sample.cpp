// Samples for check_path_types.py --self-test: every line ending in
// "// flagged" must be reported, and no other line. Never built.
#include <filesystem>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace platform {
fs::path to_path(std::string_view utf8);
std::string path_text(const fs::path& path);
}  // namespace platform

void use(const fs::path& path);
bool exists_as(const std::string& name, const fs::path& path);

struct Package {
  const char* folder;
};

fs::path samples(const std::string& name, std::string_view view, const char* text,
                 const fs::path& folder, const fs::path* pointer, char buffer[16],
                 const char* const fixed, const Package& package) {
  char local[8] = "x";
  use(folder / name);                // flagged
  fs::path b(name);                  // flagged
  fs::path c = name;                 // flagged
  fs::path d{view};                  // flagged
  use(fs::path(name));               // flagged
  use(std::filesystem::path(name));  // flagged
  fs::path g;
  g += name;                                 // flagged
  std::string read = pointer->string();      // flagged
  read = folder.string();                    // flagged
  use(fs::path(std::string(view)));          // flagged
  use(fs::path(text));                       // flagged
  use(folder / buffer);                      // flagged
  use(fs::path(local));                      // flagged
  use(folder / fixed);                       // flagged
  use(folder / package.folder);              // flagged
  g = view;                                  // flagged
  g /= name;                                 // flagged
  g.append(text);                            // flagged
  g.concat(view);                            // flagged
  g.replace_filename(name);                  // flagged
  read = folder.generic_string();            // flagged
  std::u8string utf8 = pointer->u8string();  // flagged
  if (fs::exists(name)) use(g);              // flagged
  if (folder == name) use(g);                // flagged
  if (exists_as(name, name)) use(g);         // flagged
  if (name.empty()) return name;             // flagged

  // Literals are ASCII names; wide and UTF-8 text converts as it should.
  use(fs::path("assets"));
  use(folder / "velmora.ico");
  g = "update.json";
  g += ".tmp";
  g.replace_extension(".json");
  use(fs::path(L"wide") / u8"약국" / std::u16string(u"처방"));
  use(platform::to_path(name) / platform::to_path(view) / platform::to_path(text));
  read = platform::path_text(folder) + platform::path_text(*pointer);
  read = name + std::string(view);
  use(folder.filename());
  std::wstring wide = folder.wstring();
  return folder / platform::to_path(read);
}
