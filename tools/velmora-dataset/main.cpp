// velmora-dataset: builds a signed, encrypted dictionary data set from CSV sources.
#include <string>
#include <vector>

#include "tools/velmora-dataset/dataset_builder.h"

int main(int argc, char** argv) {
  return velmora::dataset::run(std::vector<std::string>(argv + 1, argv + argc));
}
