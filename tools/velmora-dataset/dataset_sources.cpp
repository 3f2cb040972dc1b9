// Reading and checking the CSV sources of a data set.
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "dictionary/priority_terms.h"
#include "foundation/errors.h"
#include "foundation/platform/path_text.h"
#include "foundation/text.h"
#include "tools/velmora-dataset/dataset_builder.h"

namespace velmora::dataset {
namespace {

namespace fs = std::filesystem;

// read_sources picks fields by position, so a change of column order here needs the same change in
// the indexes there.
const std::vector<std::string> kClinicalHeader = {
    "korean", "english", "source", "code", "version", "aliases", "case_aliases", "specialties"};
const std::vector<std::string> kPharmacyHeader = {"display", "korean", "english",
                                                  "kind",    "source", "aliases"};
// Compared exactly, so "Product" is refused as an unknown kind.
const std::set<std::string> kKinds = {"product", "ingredient", "pharmacy-term", "form",
                                      "quasi",   "additive",   "material"};

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OsError("cannot read " + platform::path_text(path));
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string raw = buffer.str();
  // Some editors put a byte order mark at the start of UTF-8 files. Left in place, it would become
  // part of the first header name and the header check would fail.
  if (raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
  if (!text::valid_utf8(raw)) throw ValueError(platform::path_text(path) + ": not UTF-8 text");
  return raw;
}

// Items are trimmed and empty ones dropped: "a| b||c" gives a, b and c, and an empty field gives
// an empty list.
std::vector<std::string> split_list(const std::string& field) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= field.size()) {
    // Without a further bar, find returns npos, and the count npos - start is still larger than
    // what remains, so substr takes the rest of the field.
    std::size_t bar = field.find('|', start);
    std::string item = text::strip(field.substr(start, bar - start));
    if (!item.empty()) out.push_back(item);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out;
}

// Holds one parsed CSV file. The constructor refuses a wrong header, so each() can rely on the
// first record for the field count. Callbacks also use fail(), so all messages about rows share
// one form.
class FileReader {
 public:
  // path_ is set before the body runs because fail() reads it for the message.
  FileReader(const fs::path& path, const std::vector<std::string>& header) : path_(path) {
    records_ = priority_terms::read_csv(read_text(path));
    if (records_.empty() || records_.front() != header)
      fail(1, "the header must be " + joined(header));
  }

  template <typename Fn>
  void each(Fn&& fn) {
    // Record 0 is the header, and messages count from 1, so the first data record is reported as
    // row 2.
    for (std::size_t r = 1; r < records_.size(); ++r) {
      std::vector<std::string>& record = records_[r];
      // Skipped but still counted, so the numbers of later rows stay right.
      if (record.empty()) continue;
      if (record.size() != records_.front().size())
        fail(r + 1, "expected " + std::to_string(records_.front().size()) + " fields");
      for (std::string& field : record) {
        // The cast matters where char is signed: the bytes of Korean text would be negative there
        // and count as below 32. The test runs before the strip, so a tab at the edge of a field
        // is refused, not trimmed away.
        if (std::any_of(field.begin(), field.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }))
          fail(r + 1, "control character in a field");
        field = text::strip(field);
      }
      fn(record, r + 1);
    }
  }

  [[noreturn]] void fail(std::size_t row, const std::string& problem) const {
    throw ValueError(platform::path_text(path_.filename()) + ":" + std::to_string(row) + ": " +
                     problem);
  }

 private:
  static std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names)
      out += (out.empty() ? "" : ",") + name;
    return out;
  }
  fs::path path_;
  std::vector<std::vector<std::string>> records_;
};

// Looks at the folder itself and not at its subfolders. The sort matters because directory order
// is not fixed, and file order decides the numbering of terms with equal names.
std::vector<fs::path> files_with_prefix(const fs::path& folder, const std::string& prefix) {
  std::vector<fs::path> out;
  for (const auto& item : fs::directory_iterator(folder)) {
    std::string name = platform::path_text(item.path().filename());
    if (item.is_regular_file() && name.rfind(prefix, 0) == 0 && item.path().extension() == ".csv")
      out.push_back(item.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// The first bad row throws, so a caller gets either the complete sources or none.
Sources read_sources(const fs::path& folder) {
  Sources sources;
  for (const fs::path& path : files_with_prefix(folder, "clinical")) {
    FileReader reader(path, kClinicalHeader);
    reader.each([&](const std::vector<std::string>& f, std::size_t row) {
      ClinicalTerm term{
          f[0], f[1], f[2], f[3], f[4], split_list(f[5]), split_list(f[6]), split_list(f[7])};
      // One language is enough, and in_name_order falls back to English when the Korean name is
      // empty.
      if (term.korean.empty() && term.english.empty()) reader.fail(row, "a term needs a name");
      if (term.source.empty()) reader.fail(row, "source is required");
      sources.clinical.push_back(std::move(term));
    });
  }
  for (const fs::path& path : files_with_prefix(folder, "pharmacy")) {
    FileReader reader(path, kPharmacyHeader);
    reader.each([&](const std::vector<std::string>& f, std::size_t row) {
      PharmacyTerm term{f[0], f[1], f[2], f[3], f[4], split_list(f[5])};
      // Display falls back to Korean, then to English. This has to precede the next check, which
      // then fails only when all three names are empty.
      if (term.display.empty()) term.display = !term.korean.empty() ? term.korean : term.english;
      if (term.display.empty()) reader.fail(row, "a term needs a name");
      if (!kKinds.count(term.kind)) reader.fail(row, "unknown kind \"" + term.kind + "\"");
      // Lookups join a merged row's sources with commas.
      if (term.source.empty() || term.source.find(',') != std::string::npos)
        reader.fail(row, "source is required and holds no comma");
      sources.pharmacy.push_back(std::move(term));
    });
  }
  // Clinical terms may be missing altogether, but a data set without pharmacy terms is refused.
  if (sources.pharmacy.empty()) throw ValueError("a data set needs pharmacy terms");
  return sources;
}

}  // namespace velmora::dataset
