// The lines of a disk listing, laid out as the analysers read them (the column rules are in
// catalog/listing_rules.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "katuva/disk.h"

namespace katuva {

// The entry line in DOS 3's columns: size ending in column 21, date in 24-31, time in 34-39.
std::string entryLine(const Entry& entry);
// The summary line "  N File(s)   FREE bytes free" laid out for the analyser's columns.
std::string summaryLine(std::size_t count, std::uint64_t freeBytes);
// The volume line, " Volume in drive A is LABEL" or " Volume in drive A has no label".
std::string volumeLine(const std::string& label);
// One disk's whole listing, every line ended by CR LF, starting with an empty line.
std::string diskListing(const Disk& disk);
// Warnings for values the analyser cannot read from the lines written for `disk`.
std::vector<std::string> layoutWarnings(const Disk& disk);
// Replaces, in the names, extensions and label of `disk`, the only bytes that would break the
// listing's columns or lines: bytes below 32, 127 and the comma the analysers end an item at,
// and a blank or a double quote that starts a name (the reader drops leading blanks and reads a
// quote as the start of a quoted item). Each becomes "_" (an empty name too), with a warning
// naming the file; every other byte (the disk's code page, which the analysers show as code
// page 437) stays.
void makeSafeForListing(Disk& disk);

}  // namespace katuva
