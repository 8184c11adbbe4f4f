// DOS 8.3 names and volume labels for host names, and the split of a disk too large for the
// analysers into several.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "katuva/disk.h"

namespace katuva {

// The 8.3 form of a host name when it is already a valid DOS name (upper-cased), else empty.
std::optional<std::string> validShortName(const std::string& hostName);
// Splits "NAME.EXT" into name and extension.
void splitShortName(const std::string& shortName, std::string& name, std::string& ext);
// The shortened base ("LONGFI") and extension ("TXT") a long or unusual host name starts from.
void shortenedParts(const std::string& hostName, std::string& base, std::string& ext);
// The first "BASE~n.EXT" not in `taken` with n >= from, the base cut so that it and "~n" fit 8
// characters; `from` is left one past the n taken, so that the next name of the same stem
// starts there (numbering a folder of many names of one stem stays linear).
std::string numberedShortName(const std::string& base, const std::string& ext,
                              const std::set<std::string>& taken, int& from);
std::string numberedShortName(const std::string& base, const std::string& ext,
                              const std::set<std::string>& taken);
// The unique 8.3 names of a folder's host names, in the same order; valid names keep theirs.
std::vector<std::string> shortNames(const std::vector<std::string>& hostNames);
// A volume label from a folder name: upper case, label characters only, at most 11.
std::string labelFromName(const std::string& folderName);
// A label as read from an image, with characters the listing cannot carry replaced.
std::string cleanLabel(const std::string& label);
// The labels in use (in the listing file and earlier in the run), by their upper case, with the
// number each label's numbering goes on from, so that 20,000 disks of one label are numbered in
// linear time.
struct LabelBook {
  std::unordered_set<std::string> taken;      // upper case
  std::unordered_map<std::string, int> next;  // upper-case label: the first n worth trying

  // True when `label` (any case) is in use.
  bool has(const std::string& label) const;
  // Notes `label` (any case) as in use.
  void add(const std::string& label);
};
// A label in upper case.
std::string upperLabel(std::string label);
// `label` itself (when `first` is 1) or the first "LABEL~n" with n >= max(first, 2) not in
// `book`, the label cut so that it and "~n" fit 11 characters; the result is added to `book`.
std::string uniqueLabel(const std::string& label, LabelBook& book, int first);
// `disk` as disks of at most kMostEntries entries each, in name order, labelled LABEL, LABEL~2,
// ... unique within `book`; the disk alone (label made unique) when it is small enough. The
// free bytes go with the first part. A label already in use gives a warning of the kind
// kLabelWarning.
std::vector<Disk> splitDisk(Disk disk, LabelBook& book);
// The label the parts of a disk too large for the analysers go by: its own, or when it has
// none, one from the name of its SOURCE ("PART" when that gives none).
std::string splitLabelBase(const Disk& disk);
// The kind every "label used before" warning of splitDisk starts with, for gathering them.
inline constexpr const char* kLabelWarning = "the label ";

}  // namespace katuva
