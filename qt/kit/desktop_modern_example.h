#pragma once
// A page that runs an example search the home page hands it (the drug and
// term searches), so the home page needs neither page's class.
#include <QString>

namespace velmora::desktop_modern {

class ExampleSearch {
 public:
  virtual ~ExampleSearch() = default;
  // Puts text into the search field with the default scope and searches.
  virtual void example(const QString& text) = 0;
};

}  // namespace velmora::desktop_modern
