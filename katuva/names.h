// DOS 8.3 names and volume labels for host names, and the split of a disk too large for the
// analysers into several.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "katuva/disk.h"

namespace katuva {

// The 8.3 form of a host name when it is already a valid DOS name (upper-cased), else empty.
std::optional<std::string> validShortName(const std::string& hostName);
// Splits "NAME.EXT" into name and extension.
void splitShortName(const std::string& shortName, std::string& name, std::string& ext);
// The shortened base ("LONGFI") and extension ("TXT") a long or unusual host name starts from.
void shortenedParts(const std::string& hostName, std::string& base, std::string& ext);
// The first "BASE~n.EXT" not in `taken`, with the base cut so that it and "~n" fit 8 characters.
std::string numberedShortName(const std::string& base, const std::string& ext,
                              const std::set<std::string>& taken);
// The unique 8.3 names of a folder's host names, in the same order; valid names keep theirs.
std::vector<std::string> shortNames(const std::vector<std::string>& hostNames);
// A volume label from a folder name: upper case, label characters only, at most 11.
std::string labelFromName(const std::string& folderName);
// A label as read from an image, with characters the listing cannot carry replaced.
std::string cleanLabel(const std::string& label);
// `label` itself (when `first` is 1) or the first "LABEL~n" with n >= max(first, 2) whose upper
// case is not in `taken`, the label cut so that it and "~n" fit 11 characters; the result's upper
// case is added to `taken`.
std::string uniqueLabel(const std::string& label, std::set<std::string>& taken, int first);
// `disk` as disks of at most kMostEntries entries each, in name order, labelled LABEL, LABEL~2,
// ... unique within `taken`; the disk alone (label made unique) when it is small enough. The
// free bytes go with the first part.
std::vector<Disk> splitDisk(const Disk& disk, std::set<std::string>& taken);

}  // namespace katuva
