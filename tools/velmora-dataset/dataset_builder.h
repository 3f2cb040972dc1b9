#pragma once
// Builds a dictionary data set from CSV sources: the encrypted database
// autocomplete.cdb and its signed manifest autocomplete-data.json.
//
// Sources: every "clinical*.csv" and "pharmacy*.csv" of a folder, in name order.
//   clinical: korean,english,source,code,version,aliases,case_aliases,specialties
//   pharmacy: display,korean,english,kind,source,aliases
// List fields hold several values separated by "|". Search forms are made from
// the names and aliases (normalised, and again without spaces).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "tools/signing/envelope_signer.h"

namespace velmora::dataset {

struct ClinicalTerm {
  std::string korean, english, source, code, version;
  std::vector<std::string> aliases, case_aliases, specialties;
};

struct PharmacyTerm {
  std::string display, korean, english, kind, source;
  std::vector<std::string> aliases;
};

struct Sources {
  std::vector<ClinicalTerm> clinical;
  std::vector<PharmacyTerm> pharmacy;
};

// Reads and checks the folder's CSV files; ValueError "<file>:<row>: <problem>".
Sources read_sources(const std::filesystem::path& folder);

struct Options {
  std::string key;  // the raw 32-byte dictionary key
  std::int64_t sequence = 1;
  std::string source_version;
  std::string source_date;
};

// Writes out/autocomplete.cdb and out/autocomplete-data.json; returns the payload.
Json build(const Sources& sources, const std::filesystem::path& out, const Options& options,
           const signing::Signer& signer);

// The command line: --sources DIR --out DIR --key-file FILE (64 hex digits)
// --signing-key PEM --sequence N --source-version V [--source-date D].
// Returns the exit code; messages go to stderr.
int run(const std::vector<std::string>& args);

}  // namespace velmora::dataset
