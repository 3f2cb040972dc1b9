/*
 * Writes data sets to disk through the real builder, so that tests open the same kind of files as
 * the program does. The usual path is sources into build_set, then its result into stage, which
 * puts the database where activation looks for it.
 */
#include "tests/dictionary/dataset_fixture.h"

#include "tests/support/cipher_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/signing_fixture.h"

namespace velmora::testing {

namespace fs = std::filesystem;

dataset::Sources tiny_sources() {
  dataset::Sources s;
  s.clinical.push_back({"두통", "Headache", "KCD8", "R51", "8", {}, {}, {"internal-medicine"}});
  s.pharmacy.push_back({"타이레놀", "타이레놀", "Tylenol", "product", "starter", {}});
  s.pharmacy.push_back(
      {"아세트아미노펜", "아세트아미노펜", "Acetaminophen", "ingredient", "starter", {}});
  return s;
}

BuiltSet build_set(const fs::path& folder, const dataset::Sources& sources, std::int64_t sequence,
                   const std::string& version) {
  dataset::Options options;
  // Two keys are at work: this one encrypts the database, while build_key() signs the manifest.
  options.key = build_dictionary_key();
  options.sequence = sequence;
  options.source_version = version;
  options.source_date = "2026-12-01";
  BuiltSet set;
  set.payload = dataset::build(sources, folder, options, build_key());
  // The builder has to run first, since it writes the manifest that is read back here.
  set.manifest = read_file(folder / "autocomplete-data.json");
  set.database = folder / "autocomplete.cdb";
  return set;
}

std::string stage(const BuiltSet& set, const fs::path& state) {
  fs::create_directories(state / "data");
  // The file name comes from the hash in the payload, so the copy matches its manifest.
  // Overwriting lets a test stage the same set twice.
  fs::copy_file(set.database,
                state / "data" / (set.payload["file"]["sha256"].get<std::string>() + ".cdb"),
                fs::copy_options::overwrite_existing);
  return set.manifest;
}

std::string sign(const Json& payload) {
  return build_key().envelope(payload_bytes(payload));
}

// Only tables are created, so a test that needs an index must add it itself.
const char* const LAYOUT_TABLES =
    "CREATE TABLE clinical_terms(id INTEGER PRIMARY KEY, korean TEXT, english TEXT, source TEXT,"
    " code TEXT, version TEXT);"
    "CREATE TABLE clinical_aliases(term_id INTEGER, normalized TEXT);"
    "CREATE TABLE case_aliases(term_id INTEGER, alias TEXT);"
    "CREATE TABLE memberships(term_id INTEGER, specialty TEXT);"
    "CREATE TABLE metadata(key TEXT, value TEXT);"
    "CREATE TABLE pharmacy_terms(id INTEGER PRIMARY KEY, display TEXT, korean TEXT, english TEXT,"
    " kind TEXT, source TEXT, ko_fold TEXT, en_fold TEXT, display_fold TEXT);"
    "CREATE TABLE pharmacy_aliases(term_id INTEGER, normalized TEXT);";

}  // namespace velmora::testing
