// Writing the encrypted database and its signed manifest.
#include "tools/velmora-dataset/dataset_builder.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "dictionary/autocomplete_store.h"
#include "dictionary/client_terms.h"
#include "foundation/cipher/secure_cipher.h"
#include "foundation/errors.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_crypto.h"
#include "foundation/secure_store.h"

namespace velmora::dataset {
namespace {

namespace fs = std::filesystem;
using secure_cipher::Value;

// No AUTOINCREMENT and no ANALYZE: the program refuses any table beyond these seven.
constexpr std::string_view kSchema = R"(
CREATE TABLE clinical_terms(id INTEGER PRIMARY KEY, korean TEXT NOT NULL, english TEXT NOT NULL,
  source TEXT NOT NULL, code TEXT NOT NULL, version TEXT NOT NULL);
CREATE TABLE clinical_aliases(term_id INTEGER NOT NULL, normalized TEXT NOT NULL);
CREATE TABLE case_aliases(term_id INTEGER NOT NULL, alias TEXT NOT NULL);
CREATE TABLE memberships(term_id INTEGER NOT NULL, specialty TEXT NOT NULL);
CREATE TABLE metadata(key TEXT NOT NULL, value TEXT NOT NULL);
CREATE TABLE pharmacy_terms(id INTEGER PRIMARY KEY, display TEXT NOT NULL, korean TEXT NOT NULL,
  english TEXT NOT NULL, kind TEXT NOT NULL, source TEXT NOT NULL, ko_fold TEXT NOT NULL,
  en_fold TEXT NOT NULL, display_fold TEXT NOT NULL);
CREATE TABLE pharmacy_aliases(term_id INTEGER NOT NULL, normalized TEXT NOT NULL);
)";

// Built after the rows: the prefix ranges are index range scans, and the
// covering (normalized, term_id) order spares a table lookup per hit. The
// program reads one specialty's members at a time (memberships_specialty).
constexpr std::string_view kIndexes = R"(
CREATE INDEX clinical_aliases_prefix ON clinical_aliases(normalized, term_id);
CREATE INDEX case_aliases_term ON case_aliases(term_id, alias);
CREATE INDEX memberships_term ON memberships(term_id, specialty);
CREATE INDEX memberships_specialty ON memberships(specialty, term_id);
CREATE INDEX pharmacy_aliases_prefix ON pharmacy_aliases(normalized, term_id);
)";

// Search forms: each name or alias normalised, and again without spaces, so a
// user who runs the words together still finds the term.
std::set<std::string> search_forms(std::initializer_list<const std::vector<std::string>*> lists) {
  // The set drops repeats: "vitamin c" yields "vitamin c" and "vitaminc", while a single word
  // yields the same form twice and is stored once.
  std::set<std::string> forms;
  for (const auto* list : lists) {
    for (const std::string& item : *list) {
      std::string form = client_terms::normalized(item);
      // A term may lack one of its names, and that must not become an alias row with empty text.
      if (form.empty()) continue;
      forms.insert(form);
      std::string joined;
      for (char c : form)
        if (c != ' ') joined += c;
      forms.insert(joined);
    }
  }
  return forms;
}

// Terms are numbered in the order of their normalised Korean (else English) name,
// so the terms behind one prefix share pages: a cold lookup decrypts far fewer.
template <typename Term>
std::vector<const Term*> in_name_order(const std::vector<Term>& terms) {
  // The sort key is computed once per term rather than in each comparison. The pointers refer into
  // the caller's vector, which must stay alive and unchanged while the result is in use.
  std::vector<std::pair<std::string, const Term*>> keyed;
  keyed.reserve(terms.size());
  for (const Term& term : terms)
    keyed.emplace_back(client_terms::normalized(term.korean.empty() ? term.english : term.korean),
                       &term);
  // Terms with equal keys keep their source order, so the same sources give the same ids. The
  // comparison leaves out the pointers, whose order could differ from run to run.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const Term*> out;
  for (const auto& item : keyed)
    out.push_back(item.second);
  return out;
}

// Numbers the terms from 1 without gaps, so the id returned is also the number of terms written,
// or 0 for an empty list. The id ties the rows of the alias and membership tables to their term.
// The caller holds the transaction open around all these inserts.
std::int64_t write_clinical(secure_cipher::Connection& db, const std::vector<ClinicalTerm>& terms) {
  std::int64_t id = 0;
  for (const ClinicalTerm* entry : in_name_order(terms)) {
    const ClinicalTerm& term = *entry;
    ++id;
    db.execute("INSERT INTO clinical_terms VALUES (?, ?, ?, ?, ?, ?)",
               {id, term.korean, term.english, term.source, term.code, term.version});
    // search_forms takes pointers to lists, so the names need a variable of their own that lives
    // through the call.
    std::vector<std::string> names = {term.korean, term.english};
    for (const std::string& form : search_forms({&names, &term.aliases}))
      db.execute("INSERT INTO clinical_aliases VALUES (?, ?)", {id, form});
    // Case aliases are stored as written, not normalised, so upper and lower case survive. Going
    // through a set removes repeats and fixes the row order.
    for (const std::string& alias :
         std::set<std::string>(term.case_aliases.begin(), term.case_aliases.end()))
      db.execute("INSERT INTO case_aliases VALUES (?, ?)", {id, alias});
    // A specialty listed twice for a term would otherwise give two membership rows, as the table
    // has no unique constraint.
    for (const std::string& specialty :
         std::set<std::string>(term.specialties.begin(), term.specialties.end()))
      db.execute("INSERT INTO memberships VALUES (?, ?)", {id, specialty});
  }
  return id;
}

// Works like write_clinical, with one difference in the term row: it also carries the normalised
// Korean, English and display names. Those three columns keep their spaces; the forms without
// spaces go to pharmacy_aliases alone. The return value becomes the pharmacy count in both the
// metadata table and the manifest.
std::int64_t write_pharmacy(secure_cipher::Connection& db, const std::vector<PharmacyTerm>& terms) {
  std::int64_t id = 0;
  for (const PharmacyTerm* entry : in_name_order(terms)) {
    const PharmacyTerm& term = *entry;
    ++id;
    db.execute("INSERT INTO pharmacy_terms VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {id, term.display, term.korean, term.english, term.kind, term.source,
                client_terms::normalized(term.korean), client_terms::normalized(term.english),
                client_terms::normalized(term.display)});
    std::vector<std::string> names = {term.display, term.korean, term.english};
    for (const std::string& form : search_forms({&names, &term.aliases}))
      db.execute("INSERT INTO pharmacy_aliases VALUES (?, ?)", {id, form});
  }
  return id;
}

// Turns the hex text of the key file into the 32 raw bytes that Options::key expects. Extraction
// with >> stops at white space, so a newline after the digits does not count towards the 64.
std::string read_key_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OsError("cannot read " + platform::path_text(path));
  std::string hex;
  in >> hex;
  // This check must come before the conversion: std::stoi accepts signs and leading spaces and
  // stops quietly at a bad character, so a damaged pair could still turn into a byte.
  if (hex.size() != 64 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw ValueError("the dictionary key file must hold 64 hex digits");
  std::string key;
  // Two digits make one byte: "0a" becomes 10 and "ff" becomes 255, so 64 digits give 32 bytes.
  for (std::size_t i = 0; i < 64; i += 2)
    key += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return key;
}

// The manifest payload exactly as it will be signed.
Json manifest_payload(const Options& options, std::int64_t pharmacy_count, Json file) {
  // build() calls this twice, before the database exists and again with its real digest and size,
  // so both checks see the same fields.
  Json payload = Json::object();
  payload["format"] = 1;
  payload["product"] = autocomplete_store::PRODUCT;
  payload["purpose"] = autocomplete_store::PURPOSE;
  payload["dataset"] = autocomplete_store::DATASET;
  payload["sequence"] = options.sequence;
  payload["source_version"] = options.source_version;
  payload["source_date"] = options.source_date;
  payload["counts"] = {{"clinical", 0}, {"pharmacy", pharmacy_count}};
  payload["file"] = std::move(file);
  return payload;
}

// The program's own manifest and file checks: a publisher never signs what
// every installation would refuse.
void check_as_the_program_would(const Json& payload, const fs::path* database) {
  // A null database means that no file exists yet and the payload alone is checked. Only
  // ValueError is reworded here; other errors, such as a failed read, pass through unchanged.
  try {
    autocomplete_store::validate_payload(payload);
    if (database) autocomplete_store::validate_file(*database, payload);
  } catch (const ValueError& e) {
    // The program's sentence names the field group; the values show which one.
    throw ValueError(std::string("the program would refuse this data set (") + e.what() +
                     "): sequence " + std::to_string(payload["sequence"].get<std::int64_t>()) +
                     ", source version " + json::dump_compact(payload["source_version"]) +
                     ", source date " + json::dump_compact(payload["source_date"]) +
                     "; nothing was signed");
  }
}

// Returns the number of pharmacy terms written.
std::int64_t write_database(const Sources& sources, const fs::path& path, const Options& options) {
  // The connection is local to this function, so it is gone before build() measures the file.
  // Digest and size must describe the finished database, not one still open for writing.
  secure_cipher::Connection db = secure_cipher::create_encrypted(path, options.key);
  db.set_statement_cache(true);
  // Without a journal or syncs, an interrupted build can leave a broken file. That is acceptable
  // because build() passes a partial path and deletes it on failure. SQLite does not let these
  // settings change inside a transaction, so they come before BEGIN.
  db.execute_script("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
  db.execute_script(kSchema);
  // One transaction spans all the rows; otherwise SQLite would commit after every single INSERT.
  db.execute_script("BEGIN");
  write_clinical(db, sources.clinical);
  std::int64_t pharmacy_count = write_pharmacy(db, sources.pharmacy);
  // This edition publishes no physician vocabulary count: the clinical table
  // serves the pharmacist's common-term mode, and the manifest's clinical count is 0.
  Json counts = {{"clinical", 0}, {"pharmacy", pharmacy_count}};
  const std::pair<const char*, Json> metadata[] = {
      {"layout", autocomplete_store::DATASET},
      {"version", options.source_version},
      {"source_date", options.source_date},
      {"counts", counts},
  };
  // Values are stored as JSON text, so a string keeps its quotes: version 1.2 is stored as "1.2"
  // with the quote marks, and counts as an object.
  for (const auto& [key, value] : metadata)
    db.execute("INSERT INTO metadata VALUES (?, ?)", {std::string(key), json::dump_compact(value)});
  db.execute_script("COMMIT");
  db.execute_script(kIndexes);
  // SQLite refuses VACUUM inside a transaction, so it has to follow COMMIT. It rewrites the whole
  // file, so it must also come before the digest is taken.
  db.execute_script("VACUUM");
  return pharmacy_count;
}

}  // namespace

// Checks the options, writes the database under a partial name, checks the result, and only then
// renames it and signs the manifest. A failure up to the second check leaves earlier published
// files untouched. The payload returned is the one that was signed.
Json build(const Sources& sources, const fs::path& out, const Options& options,
           const signing::Signer& signer) {
  // Refuse bad options before the long build; the file is checked once it exists.
  Json placeholder = {{"sha256", std::string(64, '0')}, {"size", autocomplete_store::MIN_BYTES}};
  // The length of the pharmacy list is already the final count, since write_pharmacy writes one
  // row per term. The smallest permitted size fills the size field, so what can fail here is the
  // options or the count.
  check_as_the_program_would(
      manifest_payload(options, static_cast<std::int64_t>(sources.pharmacy.size()), placeholder),
      nullptr);

  fs::create_directories(out);
  fs::path database = out / "autocomplete.cdb";
  fs::path partial = out / "autocomplete.cdb.partial";
  // An interrupted run may have left this file behind, and the new database must not start from
  // its contents. Removing a file that does not exist is no error.
  fs::remove(partial);
  Json payload;
  try {
    std::int64_t pharmacy_count = write_database(sources, partial, options);
    // Measured on the partial file. The rename below changes the name and not the bytes, so both
    // values also hold for the published database.
    payload = manifest_payload(options, pharmacy_count,
                               {{"sha256", secure_store::digest(partial)},
                                {"size", static_cast<std::int64_t>(fs::file_size(partial))}});
    check_as_the_program_would(payload, &partial);
  } catch (...) {
    // The overload with an error code does not throw, so a failed clean-up cannot replace the
    // error that is rethrown below.
    std::error_code ignored;
    fs::remove(partial, ignored);
    throw;
  }
  // The final name is taken only after validate_file has accepted the file. Both paths lie in the
  // same folder, so this is a plain rename and not a copy between volumes.
  fs::rename(partial, database);
  secure_crypto::atomic_write(out / "autocomplete-data.json",
                              signer.envelope(json::dump_compact(payload)));
  // Published files: readable by everyone, like the rest of the program folder.
  const auto readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read;
  // fs::permissions replaces the whole mode by default, so both files end as 0644 whatever mode
  // they were created with.
  fs::permissions(out / "autocomplete-data.json", readable);
  fs::permissions(database, readable);
  return payload;
}

// Returns 0 on success, 2 for a wrong command line and 1 when the build fails. Arguments are read
// in pairs of flag and value, and a flag given twice keeps its last value.
int run(const std::vector<std::string>& args) {
  std::string sources, out, key_file, signing_key, sequence, version, date;
  // The bound i + 1 stops before a last flag that has no value; the odd count is then caught by
  // the usage check below.
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    const std::string& flag = args[i];
    const std::string& value = args[i + 1];
    if (flag == "--sources")
      sources = value;
    else if (flag == "--out")
      out = value;
    else if (flag == "--key-file")
      key_file = value;
    else if (flag == "--signing-key")
      signing_key = value;
    else if (flag == "--sequence")
      sequence = value;
    else if (flag == "--source-version")
      version = value;
    else if (flag == "--source-date")
      date = value;
    else {
      std::cerr << "velmora-dataset: unknown flag " << flag << "\n";
      return 2;
    }
  }
  // The source date may be left out. It then stays empty, and the manifest check in build()
  // decides whether that will do.
  if (args.size() % 2 != 0 || sources.empty() || out.empty() || key_file.empty() ||
      signing_key.empty() || sequence.empty() || version.empty()) {
    std::cerr << "usage: velmora-dataset --sources DIR --out DIR --key-file FILE --signing-key PEM"
                 " --sequence N --source-version V [--source-date D]\n";
    return 2;
  }
  try {
    Options options;
    options.key = read_key_file(platform::to_path(key_file));
    // from_chars stops at the first character that does not fit: "12x" gives 12 without an error,
    // with end at the x. Both the error code and the end position therefore have to be tested.
    // Whether the number suits a data set is left to the manifest check.
    auto [end, problem] =
        std::from_chars(sequence.data(), sequence.data() + sequence.size(), options.sequence);
    if (problem != std::errc() || end != sequence.data() + sequence.size())
      throw ValueError("--sequence must be a whole number, not \"" + sequence + "\"");
    options.source_version = version;
    options.source_date = date;
    // Quiet on success: the build runs it for every program folder.
    build(read_sources(platform::to_path(sources)), platform::to_path(out), options,
          signing::Signer::from_pem_file(platform::to_path(signing_key)));
    return 0;
  } catch (const Error& e) {
    // Error is caught ahead of std::exception because it offers describe(). The second handler
    // takes what is left, such as file system errors from the standard library.
    std::cerr << "velmora-dataset: " << e.describe() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "velmora-dataset: " << e.what() << "\n";
  }
  return 1;
}

}  // namespace velmora::dataset
