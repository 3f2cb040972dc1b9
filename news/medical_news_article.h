#pragma once
// The article record NewsArticle (a JSON object of ten text fields) and its
// licence rules: an abstract is kept only under a reusable Creative Commons
// licence. Pure functions, safe on any thread.
#include <string>

#include "foundation/json.h"

namespace velmora::medical_news {

// A new validated record from `row` (left unchanged): the nine fields id,
// title, date, url, abstract, kind, authors, doi, journal as text within
// their limits, license optional on input; url exactly article_url(id); a
// real date or none; license made canonical and the abstract emptied without
// one. ValueError with the rule's sentence otherwise.
Json validated_row(const Json& row);

// The canonical name of a reusable licence text or licence deed address
// ("CC BY", "CC BY 2.0" ... "CC BY 4.0", "CC0 1.0"), else "". Never fails.
std::string reusable_license(const Json& value);

// The notice shown with or instead of a validated record's abstract.
// KeyError for a missing field it needs.
std::string abstract_notice(const Json& row);

// The Korean label of a validated record's kind. KeyError without `kind`.
std::string category(const Json& row);

}  // namespace velmora::medical_news
