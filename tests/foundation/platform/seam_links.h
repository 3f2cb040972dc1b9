#pragma once
// Links and junctions made for a test, by whatever means the system offers.
#include <filesystem>
#include <string>

namespace velmora::seam_test {

enum class LinkKind { file_link, folder_link, junction };

const char* name_of(LinkKind kind);

// Makes link lead to target (which exists). Empty when made; otherwise why
// not, as measured: Windows makes symbolic links only in developer mode;
// Wine 8's CreateSymbolicLinkW answers success and makes nothing, and its
// FSCTL_SET_REPARSE_POINT answers ERROR_NOT_SUPPORTED, so under Wine a
// folder link is a Unix link made by the host's ln, which Wine shows with
// FILE_ATTRIBUTE_REPARSE_POINT. POSIX has no junction: a folder link stands
// in for it.
std::string make_link(LinkKind kind, const std::filesystem::path& target,
                      const std::filesystem::path& link);

// Gives the existing file a reparse point that is no name surrogate (another
// maker's tag), as a synced folder's placeholder has. Empty when made;
// otherwise why not: POSIX has none, and Wine 8 sets no reparse point.
std::string make_placeholder(const std::filesystem::path& file);

// Under Wine.
bool on_wine();

// Removes a test's folder with the links in it (under Wine through the host,
// since Wine cannot remove a link the host made).
void remove_test_tree(const std::filesystem::path& root);

}  // namespace velmora::seam_test
