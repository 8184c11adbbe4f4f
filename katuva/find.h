// katuva find and katuva export: the entries of listing files looked up by name, or written as
// CSV for a spreadsheet.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace katuva {

// The name and extension of an entry line (columns 1-8 and 10-12, blanks dropped); false for a
// line that is no entry (blank at the start, too short).
bool entryName(std::string_view line, std::string& name, std::string& ext);

// True when the entry NAME.EXT matches `pattern`, case ignored. A pattern with * or ? is a DOS
// wildcard: with a dot, its part before the last dot is matched against the name and the rest
// against the extension ("*.BAS", "CH?SS.*", "*." for no extension); without one, against the
// name with any extension ("CH*"). A pattern without wildcards is plain text found anywhere in
// NAME.EXT ("chess" finds CHESS.EXE and OLDCHESS.DAT).
bool matchesPattern(std::string_view pattern, std::string_view name, std::string_view ext);

// katuva find: every entry of the listing files (none: LIST.TEM) matching any pattern, grouped
// by disk under a line naming the file, the disk's number and its label, on standard output.
// Returns 0 when something was found, 1 when nothing, 2 when a file could not be read (said on
// standard error).
int findEntries(const std::vector<std::string>& patterns, const std::vector<std::string>& files);

// katuva export: the entries of the listing file as CSV (RFC 4180) on standard output: disk,
// label, name, extension, size, date, time, and the files and free bytes of the disk's summary
// line. Returns 0; Error when the file cannot be read or the output cannot be written.
int exportEntries(const std::string& file);

// A field of a CSV record: quoted (with doubled quotes) when it holds a comma, a quote, a CR
// or an LF.
std::string csvField(std::string_view text);

}  // namespace katuva
