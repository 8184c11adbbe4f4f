// DOS names on the host, numbered files (sequential input and output, random access), the
// printer and "LPT1:" as a file name.
#include "console/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "dostext/reader.h"
#include "tests/support/other_user.h"
#include "tests/support/support.h"

namespace console {
namespace {

namespace fs = std::filesystem;

using test_support::readBytes;
using test_support::TempDir;
using test_support::writeBytes;

// The message of the Failure that body throws, or "no failure".
std::string failureOf(const std::function<void()>& body) {
  // Only a Failure is turned into text. An exception of another type passes through and fails the
  // calling test, so it cannot be mistaken for an expected message.
  try {
    body();
  } catch (const Failure& f) {
    return f.what();
  }
  return "no failure";
}

// A file table on a temporary folder with the printer captured.
struct Table {
  // The order of the members matters, since they are built from top to bottom and destroyed in
  // reverse: printer takes the address of printed, and files is built on names and printer. The
  // folder comes first, so it outlives the file table whose files lie in it.
  TempDir dir;
  HostNames names;
  std::string printed;
  Printer printer{"", &printed};
  FileTable files{names, printer};
  // The folder is set after files has been built on names, and some tests add drives later still,
  // so the table has to see this object as it stands at each open and not as it was at
  // construction.
  Table() { names.currentDir = dir.path; }
};

// Every line of a file's bytes as readLine gives them, until eof.
std::vector<std::string> linesOf(const std::string& bytes) {
  // A new table for each call, so number 1 is free and no file of an earlier case lies in the
  // folder.
  Table t;
  writeBytes(t.dir / "IN.TXT", bytes);
  t.files.open(1, "IN.TXT", FileMode::Input, 0);
  // The end is tested before each read because a read at the end throws "Input past end". A file
  // that starts at its end therefore gives an empty list, not a list with one empty line.
  std::vector<std::string> lines;
  while (!t.files.eof(1)) lines.push_back(t.files.readLine(1));
  return lines;
}

// Every item of a file's bytes as readItem gives them, until eof.
std::vector<std::string> itemsOf(const std::string& bytes) {
  Table t;
  writeBytes(t.dir / "IN.TXT", bytes);
  t.files.open(1, "IN.TXT", FileMode::Input, 0);
  std::vector<std::string> items;
  while (!t.files.eof(1)) items.push_back(t.files.readItem(1));
  return items;
}

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// ---------------------------------------------------------------------------------------------
// Read line
// ---------------------------------------------------------------------------------------------

TEST(ReadLine, LineEndsNulAndEndOfFileByte) {
  // The s suffix keeps the text after a zero byte, where a plain literal would be cut at it. The
  // literals with byte 26 before "C" or "A" are split in two because those letters are hex digits
  // and would be taken into the \x escape. The cases show that zero bytes are dropped, that a lone
  // CR ends a line, and that nothing from byte 26 on is read, nor does that byte make an empty
  // line of its own.
  const std::pair<std::string, Lines> cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\r\nB", {"A", "B"}},
      {"A\nB\r\nC", {"A\nB", "C"}},  // with a CR in the file a lone LF is a character
      {"A\r\r\nB", {"A", "", "B"}},
      {"\r\n\r\n", {"", ""}},
      {"A\0B\r\n"s, {"AB"}},
      {"\0\0\r\nX"s, {"", "X"}},
      {"A\r\nB\x1a"
       "C\r\n",
       {"A", "B"}},
      {"A\r\n\x1a", {"A"}},
      {"\x1a"
       "A\r\n",
       {}},
      {"", {}},
  };
  for (const auto& [bytes, lines] : cases) EXPECT_EQ(linesOf(bytes), lines) << bytes;
}

TEST(ReadLine, FileWithoutCarriageReturnEndsLinesAtLineFeed) {
  // None of these files holds a CR, which is what makes LF a line end here. In "A\0\nB\x1aC\n" the
  // zero byte is dropped and reading stops at byte 26, so C and its line end are not seen.
  const std::pair<std::string, Lines> cases[] = {
      {"A\nB\n", {"A", "B"}},
      {"A\n\nB", {"A", "", "B"}},
      {"one line", {"one line"}},
      {"A\0\nB\x1a"
       "C\n"s,
       {"A", "B"}},
  };
  for (const auto& [bytes, lines] : cases) EXPECT_EQ(linesOf(bytes), lines) << bytes;
}

TEST(ReadLine, At255CharactersTheRestIsTheNextLine) {
  const std::string x255(255, 'x');
  // The first line stops at 255 characters although no line end has come, and "yz" up to the CR LF
  // is the second line; nothing is lost between them.
  EXPECT_EQ(linesOf(x255 + "yz\r\nQ\r\n"), (Lines{x255, "yz", "Q"}));
  // Were the line end left behind after a full line, the next read would find it at once and give
  // an empty line between x255 and "Q".
  EXPECT_EQ(linesOf(x255 + "\r\nQ\r\n"), (Lines{x255, "Q"}));  // the line end goes with it
  EXPECT_EQ(linesOf(x255 + "\nQ\n"), (Lines{x255, "Q"}));
  // 600 characters without a line end are cut as 255 + 255 + 90.
  EXPECT_EQ(linesOf(std::string(600, 'a')),
            (Lines{std::string(255, 'a'), std::string(255, 'a'), std::string(90, 'a')}));
}

TEST(ReadLine, EofAtTheRightMomentAndInputPastEnd) {
  Table t;
  writeBytes(t.dir / "IN.TXT", "A\r\nB");
  t.files.open(1, "IN.TXT", FileMode::Input, 0);
  EXPECT_FALSE(t.files.eof(1));
  EXPECT_EQ(t.files.readLine(1), "A");
  // "B" has no line end after it, yet it is still a line to be read, so eof must stay false until
  // it has been taken.
  EXPECT_FALSE(t.files.eof(1));
  EXPECT_EQ(t.files.readLine(1), "B");
  EXPECT_TRUE(t.files.eof(1));
  EXPECT_EQ(failureOf([&] { t.files.readLine(1); }), "Input past end");
  // The item reader fails at the end in the same way as the line reader; neither gives an empty
  // string there.
  EXPECT_EQ(failureOf([&] { t.files.readItem(1); }), "Input past end");
}

TEST(ReadLine, EmptyFileIsAtItsEndAtOnce) {
  Table t;
  writeBytes(t.dir / "IN.TXT", "");
  t.files.open(1, "IN.TXT", FileMode::Input, 0);
  EXPECT_TRUE(t.files.eof(1));
  EXPECT_EQ(failureOf([&] { t.files.readLine(1); }), "Input past end");
}

TEST(ReadBytes, PeekAndTakeSeeEveryByteTheEndOfFileByteToo) {
  Table t;
  // The length is given because the text holds a zero byte, at which a string made from the bare
  // literal would end.
  const std::string bytes("\xFF\x1A\x00\r\nrest", 8);
  writeBytes(t.dir / "IN.BIN", bytes + std::string(70000, 'x'));
  t.files.open(1, "IN.BIN", FileMode::Input, 0);
  // The byte comes back as a number from 0 to 255, so 0xFF stays apart from the -1 that stands for
  // the end of the file further down.
  EXPECT_EQ(t.files.peekByte(1), 0xFF);
  EXPECT_EQ(t.files.peekByte(1), 0xFF);  // not taken
  EXPECT_EQ(t.files.takeBytes(1, 2), "\xFF\x1A");
  EXPECT_EQ(t.files.peekByte(1), 0);
  // Asking for more than is left is no failure: the call gives what there is, 70000 + 8 - 2 =
  // 70006 bytes. Byte 26 was among the two already taken, so in this way of reading it ends
  // nothing.
  const std::string rest = t.files.takeBytes(1, 100000);  // more than one read of the file
  EXPECT_EQ(rest.size(), 70000 + bytes.size() - 2);
  EXPECT_EQ(t.files.peekByte(1), -1);
  EXPECT_TRUE(t.files.eof(1));
}

TEST(ReadBytes, AFileReadsATextInPlaceOfItsRest) {
  Table t;
  writeBytes(t.dir / "IN.BIN", "\xFE\x01\x02");
  t.files.open(1, "IN.BIN", FileMode::Input, 0);
  // All three bytes are taken, so the file is at its end. The text given next makes the same
  // number readable again.
  t.files.takeBytes(1, 3);
  t.files.readFromText(1, "10 A\r\n20 B\nC\r\n\x1A\r\n30");
  std::vector<std::string> lines;
  while (!t.files.eof(1)) lines.push_back(t.files.readLine(1));
  // the lines as a file of those bytes gives them: a lone LF is a character, 26 ends the text
  EXPECT_EQ(lines, (std::vector<std::string>{"10 A", "20 B\nC"}));
  EXPECT_EQ(lines, linesOf("10 A\r\n20 B\nC\r\n\x1A\r\n30"));
  t.files.close(1);
  // The text only took the place of what is read under the number; the file on disk keeps its
  // bytes.
  EXPECT_EQ(readBytes(t.dir / "IN.BIN"), "\xFE\x01\x02");
  EXPECT_EQ(failureOf([&] { t.files.peekByte(1); }), "Bad file number");
}

// ---------------------------------------------------------------------------------------------
// Read item
// ---------------------------------------------------------------------------------------------

TEST(ReadItem, CommasQuotesAndLineEnds) {
  // Spaces before an item are dropped and those after it kept, as in "def ". After a closing quote
  // everything up to the next comma or line end is thrown away, so " tail" and "cd" vanish. An
  // unclosed quote ends at the line end. A blank line, a line of spaces and the end of a line just
  // after a comma each give one empty item.
  const std::pair<std::string, Lines> cases[] = {
      {"  abc, def ,x\r\n", {"abc", "def ", "x"}},
      {"\"q,x\" tail,last\r\n", {"q,x", "last"}},
      {"\"ab\"cd\r\nef\r\n", {"ab", "ef"}},
      {"\"open\r\nnext\r\n", {"open", "next"}},
      {"a\r\n\r\n   \r\nb\r\n", {"a", "", "", "b"}},
      {"a,\r\nb\r\n", {"a", "", "b"}},
      {" Volume in drive A is DISK1\r\n", {"Volume in drive A is DISK1"}},
      {"a,b\nc\n", {"a", "b", "c"}},  // no CR in the file: LF ends the line
      {"a\x1a,b", {"a"}},
  };
  for (const auto& [bytes, items] : cases) EXPECT_EQ(itemsOf(bytes), items) << bytes;
}

// ---------------------------------------------------------------------------------------------
// Sequential output
// ---------------------------------------------------------------------------------------------

// A run of ordinary bytes ends at the first stop byte wherever it lies, in the sixteen-byte
// looks or in the bytes after them, and at the limit; bytes below 32 that stop nothing (a tab)
// and bytes above 127 go on; a comma stops an item only.
TEST(Input, RunsEndAtTheFirstStopByte) {
  const char stops[] = {'\r', '\n', '\0', '\x1a', ','};
  for (const char stop : stops) {
    // Positions 0 to 39 put the stop byte at every place in two groups of sixteen and in half of a
    // third. With the limit of 17 a single byte is left over after one group, so a stop at 16
    // falls into the part looked at byte by byte.
    for (size_t at = 0; at < 40; ++at) {
      std::string bytes(48, 'a');
      // Every fifth byte is a tab or 0xFF in turn: 0 a tab, 5 0xFF, 10 a tab. These are the
      // ordinary bytes most easily taken for a stop by a comparison that is signed or too wide.
      for (size_t i = 0; i < bytes.size(); i += 5) bytes[i] = i % 2 == 0 ? '\t' : '\xff';
      // Set after the filling, which would otherwise overwrite the stop byte at each multiple of
      // five.
      bytes[at] = stop;
      for (const bool item : {false, true}) {
        // In a line a comma is an ordinary character, so the run then goes on to the end of the 48
        // bytes.
        const size_t end = stop == ',' && !item ? bytes.size() : at;
        // With at as the limit the stop byte lies just outside what may be looked at, and at 0 the
        // run is empty.
        for (const size_t limit : {bytes.size(), size_t{17}, at}) {
          EXPECT_EQ(dostext::runLength(bytes.data(), limit, item), std::min(end, limit))
              << int(stop) << " at " << at << " item " << item << " limit " << limit;
        }
      }
    }
  }
}

TEST(Output, LinesEndWithCrLfAndCloseAddsByte26) {
  Table t;
  t.files.open(2, "OUT.TXT", FileMode::Output, 0);
  // Columns count from 1 and name the place of the next character: 1 at the start, 3 after "Hi", 1
  // again after the line end.
  EXPECT_EQ(t.files.column(2), 1);
  t.files.write(2, "Hi");
  EXPECT_EQ(t.files.column(2), 3);
  t.files.lineEnd(2);
  EXPECT_EQ(t.files.column(2), 1);
  // A last line that was not ended gets no CR LF at the close; byte 26 follows the X directly.
  t.files.write(2, "X");
  t.files.close(2);
  EXPECT_FALSE(t.files.isOpen(2));
  EXPECT_EQ(readBytes(t.dir / "OUT.TXT"), "Hi\r\nX\x1a");
}

TEST(Output, ReplacesAnExistingFileFoundCaseInsensitively) {
  Table t;
  writeBytes(t.dir / "list.tem", "old contents");
  t.files.open(1, "LIST.TEM", FileMode::Output, 0);
  t.files.write(1, "new");
  t.files.closeAll();
  EXPECT_EQ(readBytes(t.dir / "list.tem"), "new\x1a");
  // The file keeps the name it had on the host. On a host that tells case apart, a second file
  // under the typed name would leave the old contents beside the new.
  EXPECT_FALSE(fs::exists(t.dir / "LIST.TEM"));
  // an empty one (a work file just made) is written as it stands, not cut first
  writeBytes(t.dir / "EMPTY.TEM", "");
  t.files.open(2, "EMPTY.TEM", FileMode::Output, 0);
  t.files.write(2, "abc");
  t.files.closeAll();
  EXPECT_EQ(readBytes(t.dir / "EMPTY.TEM"), "abc\x1a");
}

TEST(Output, AppendWritesBehindTheEndOfFileByte) {
  Table t;
  writeBytes(t.dir / "LOG.TXT", "A\r\n\x1a");
  t.files.open(1, "log.txt", FileMode::Append, 0);
  // The new text starts where the old byte 26 stood, and the close adds a new one. Left in the
  // middle, the old byte would end the file for a later reader before "B".
  t.files.write(1, "B");
  t.files.lineEnd(1);
  t.files.close(1);
  EXPECT_EQ(readBytes(t.dir / "LOG.TXT"), "A\r\nB\r\n\x1a");
  // Append on a missing file creates it, where Input fails with "File not found".
  t.files.open(1, "NEW.TXT", FileMode::Append, 0);
  t.files.write(1, "C");
  t.files.close(1);
  EXPECT_EQ(readBytes(t.dir / "NEW.TXT"), "C\x1a");
}

TEST(Output, WrittenFileReadsBack) {
  Table t;
  t.files.open(3, "WORK.TEM", FileMode::Output, 0);
  for (int i = 0; i < 3; ++i) {
    t.files.write(3, std::string(40, static_cast<char>('a' + i)));
    t.files.lineEnd(3);
  }
  t.files.close(3);
  // Each line is 40 characters with CR LF, 42 bytes, and the close adds byte 26: 3 * 42 + 1 = 127.
  EXPECT_EQ(fs::file_size(t.dir / "WORK.TEM"), 3u * 42 + 1);
  t.files.open(3, "WORK.TEM", FileMode::Input, 0);
  EXPECT_EQ(t.files.readLine(3), std::string(40, 'a'));
  EXPECT_EQ(t.files.readLine(3), std::string(40, 'b'));
  EXPECT_EQ(t.files.readLine(3), std::string(40, 'c'));
  // Byte 26 is still unread at this point, yet eof is already true: it counts as the end, not as
  // one more line.
  EXPECT_TRUE(t.files.eof(3));
}

TEST(Output, DiskFullWhenTheDiskHasNoRoom) {
  Table t;
  t.files.open(1, "/dev/full", FileMode::Output, 0);
  // /dev/full can be opened, but writes to it fail for lack of room. Four bytes are expected to
  // raise nothing here, since they are held back until the close.
  t.files.write(1, "data");
  EXPECT_EQ(failureOf([&] { t.files.close(1); }), "Disk full");
  // The number is given up even when the close fails, so it does not stay taken by a file that
  // cannot be finished.
  EXPECT_FALSE(t.files.isOpen(1));
}

// ---------------------------------------------------------------------------------------------
// Random access
// ---------------------------------------------------------------------------------------------

TEST(Random, RecordsByNumberAndNulPastTheEnd) {
  Table t;
  writeBytes(t.dir / "RAND.TEM", "AAAABBBBCC");
  t.files.open(3, "rand.tem", FileMode::Random, 4);
  EXPECT_EQ(t.files.getRecord(3, 1), "AAAA");
  EXPECT_EQ(t.files.getRecord(3, 2), "BBBB");
  // Record n starts at byte (n - 1) * 4, so record 3 starts at byte 8, where only "CC" is left;
  // the rest is filled with zero bytes up to the record length.
  EXPECT_EQ(t.files.getRecord(3, 3), "CC\0\0"s);
  EXPECT_EQ(t.files.getRecord(3, 9), "\0\0\0\0"s);
  // The highest record number allowed is 16777215, or 2^24 - 1. It lies far past the end and gives
  // zero bytes, while the next number up is refused below, as are 0 and -1.
  EXPECT_EQ(t.files.getRecord(3, 16777215), "\0\0\0\0"s);
  // A read far past the end must not disturb the records that do exist.
  EXPECT_EQ(t.files.getRecord(3, 1), "AAAA");
  for (long bad : {0L, -1L, 16777216L}) {
    EXPECT_EQ(failureOf([&] { t.files.getRecord(3, bad); }), "Bad record number") << bad;
  }
}

// A closed random file has no records to look up, and the number opened again reads the new
// file's, also when the file the number held before is opened as another kind, or abandoned.
TEST(Random, RecordsAreTheOpenFilesOnly) {
  Table t;
  writeBytes(t.dir / "ONE.TEM", "AAAABBBB");
  writeBytes(t.dir / "TWO.TEM", "XYXY");
  t.files.open(3, "ONE.TEM", FileMode::Random, 4);
  EXPECT_EQ(t.files.getRecord(3, 2), "BBBB");
  t.files.close(3);
  EXPECT_EQ(failureOf([&] { t.files.getRecord(3, 1); }), "Bad file number");
  t.files.open(3, "TWO.TEM", FileMode::Random, 2);
  // With records or a length left over from ONE.TEM this would give "BBBB", not the two bytes of
  // the new file.
  EXPECT_EQ(t.files.getRecord(3, 2), "XY");
  EXPECT_EQ(t.files.getRecord(3, 3), "\0\0"s);
  t.files.close(3);
  t.files.open(3, "ONE.TEM", FileMode::Input, 0);
  // The number is open here, but for input, so the message is about the mode. For a closed number
  // it is "Bad file number".
  EXPECT_EQ(failureOf([&] { t.files.getRecord(3, 1); }), "Bad file mode");
  t.files.close(3);
  t.files.open(3, "TWO.TEM", FileMode::Random, 4);
  t.files.abandonAll();
  EXPECT_EQ(failureOf([&] { t.files.getRecord(3, 1); }), "Bad file number");
}

TEST(Random, MissingFileIsCreatedEmpty) {
  Table t;
  t.files.open(3, "NEW.TEM", FileMode::Random, 42);
  EXPECT_TRUE(fs::exists(t.dir / "NEW.TEM"));
  // Reading a record that is not there gives zero bytes without making the file longer, as its
  // size of 0 after the close shows.
  EXPECT_EQ(t.files.getRecord(3, 1), std::string(42, '\0'));
  t.files.close(3);
  EXPECT_EQ(fs::file_size(t.dir / "NEW.TEM"), 0u);  // closing a random file adds nothing
}

// ---------------------------------------------------------------------------------------------
// Failures of the file table
// ---------------------------------------------------------------------------------------------

TEST(FileTableFailures, StandardMessages) {
  Table t;
  writeBytes(t.dir / "IN.TXT", "x\r\n");
  // Number 1 is open for input and 2 for output, so that each can be used in the wrong mode.
  // Number 3 stays free for the opens that must fail.
  t.files.open(1, "IN.TXT", FileMode::Input, 0);
  t.files.open(2, "OUT.TXT", FileMode::Output, 0);
  auto& f = t.files;
  // File numbers run from 1 to 15, so 0 and 16 are the nearest ones refused. The cases share one
  // table and run in order: were 3 left taken by a failed open, the next open of it would say
  // "File already open" in place of its own message.
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { f.readLine(5); }, "Bad file number"},
      {[&] { f.open(0, "A.TXT", FileMode::Output, 0); }, "Bad file number"},
      {[&] { f.open(16, "A.TXT", FileMode::Output, 0); }, "Bad file number"},
      {[&] { f.close(7); }, "Bad file number"},
      {[&] { f.write(9, "x"); }, "Bad file number"},
      {[&] { f.open(1, "A.TXT", FileMode::Output, 0); }, "File already open"},
      {[&] { f.open(3, "MISSING.TXT", FileMode::Input, 0); }, "File not found"},
      {[&] { f.open(3, "NOPE\\A.TXT", FileMode::Output, 0); }, "Path not found"},
      {[&] { f.open(3, "", FileMode::Output, 0); }, "Bad file name"},
      {[&] { f.open(3, "LPT1:", FileMode::Input, 0); }, "Bad file mode"},
      {[&] { f.readLine(2); }, "Bad file mode"},
      {[&] { f.write(1, "x"); }, "Bad file mode"},
      {[&] { f.getRecord(1, 1); }, "Bad file mode"},
  };
  for (const auto& [body, message] : cases) EXPECT_EQ(failureOf(body), message);
  EXPECT_FALSE(t.files.isOpen(3));
  EXPECT_TRUE(t.files.isOpen(1));
}

// ---------------------------------------------------------------------------------------------
// DOS names on the host
// ---------------------------------------------------------------------------------------------

TEST(HostNames, DriveLettersBackslashesAndCase) {
  TempDir dir;
  fs::create_directories(dir / "c/Sub");
  writeBytes(dir / "c/Sub/File.Txt", "x");
  writeBytes(dir / "here.txt", "x");
  HostNames names;
  names.currentDir = dir.path;
  // The drives are indexed from A = 0, so C is 2. No other letter gets a folder here.
  names.drives['C' - 'A'] = dir / "c";
  // With and without the backslash after "C:" the path starts at the folder of the drive. Each
  // part that exists takes its spelling from the host, and from the first missing part on the name
  // stays as typed, so SUB becomes Sub but NEW and X.TXT are kept.
  const std::pair<const char*, std::string> cases[] = {
      {"C:\\SUB\\FILE.TXT", dir / "c/Sub/File.Txt"},
      {"c:sub\\file.txt", dir / "c/Sub/File.Txt"},
      {"C:\\SUB\\NEW\\X.TXT", dir / "c/Sub/NEW/X.TXT"},  // found as far as it exists
      {"C:NEW.TXT", dir / "c/NEW.TXT"},
      {"HERE.TXT", dir / "here.txt"},
      {"A:HERE.TXT", dir / "here.txt"},  // a drive without a folder is the current one
      {"d:\\here.txt", dir / "here.txt"},
  };
  for (const auto& [dos, host] : cases) EXPECT_EQ(names.hostPath(dos), host) << dos;
  EXPECT_EQ(names.hostPath(dir / "here.txt"), dir / "here.txt");  // a host path as written
}

TEST(HostNames, SameFileByDeviceAndInode) {
  TempDir dir;
  writeBytes(dir / "LIST.TEM", "x");
  writeBytes(dir / "other.tem", "x");
  HostNames names;
  names.currentDir = dir.path;
  // C: and the current folder are one and the same, so a file can be reached by two different
  // names.
  names.drives['C' - 'A'] = dir.path;
  EXPECT_TRUE(names.sameFile("LIST.TEM", "list.tem"));
  EXPECT_TRUE(names.sameFile("C:\\List.Tem", "LIST.TEM"));
  EXPECT_FALSE(names.sameFile("LIST.TEM", "OTHER.TEM"));
  // Equal names are not enough: a missing file has no device and inode to compare, so the answer
  // is false.
  EXPECT_FALSE(names.sameFile("MISSING.TEM", "MISSING.TEM"));
}

TEST(HostNames, TypedNationalCharactersAreTheHostsCharacters) {
  TempDir dir;
  writeBytes(dir / "\xc3\xa9.TEM", "x");  // é.TEM, named in UTF-8
  writeBytes(dir / "\x82OLD.TEM", "x");   // a name in the code page's bytes
  HostNames names;
  names.currentDir = dir.path;
  // "\x82" is é in code page 437, "\x8a" è, "\xe1" ß
  EXPECT_EQ(names.hostSpelling("\x82t\x8a \xe1.TEM"), "\xc3\xa9t\xc3\xa8 \xc3\x9f.TEM");
  // The typed byte 0x82 is first turned into the host's spelling, two bytes in UTF-8, and that
  // file is found. The raw byte is tried for a file that has only that name, as with OLD.TEM
  // below.
  EXPECT_EQ(names.hostPath("\x82.TEM"), dir / "\xc3\xa9.TEM");
  EXPECT_EQ(names.hostPath("\x82.tem"), dir / "\xc3\xa9.TEM");  // the lookup ignores the case
  EXPECT_EQ(names.hostPath("\x8a.TEM"), dir / "\xc3\xa8.TEM");  // a new file, as the host writes it
  EXPECT_EQ(names.hostPath("\x82OLD.TEM"), dir / "\x82OLD.TEM");  // found only as its bytes
  names.charset = "ISO-8859-1";
  EXPECT_EQ(names.hostSpelling("\x82.TEM"), "\xe9.TEM");
  EXPECT_EQ(names.hostSpelling("\xb0.TEM"), "\xb0.TEM");  // a shade block Latin-1 lacks: the byte
  names.charset = "ANSI_X3.4-1968";                       // the C locale: bytes as they are
  EXPECT_EQ(names.hostSpelling("\x82.TEM"), "\x82.TEM");
}

TEST(FileTableFailures, ANameIsToldAsTheHostWritesIt) {
  Table t;
  // The first text is one that no open gives, so the test also fails if nothing is thrown. The
  // exception is copied because both its message and its detail are looked at after the catch.
  Failure failure("none");
  try {
    t.files.open(1, "\x82T\x82.BAS", FileMode::Input, 0);
  } catch (const Failure& f) {
    failure = f;
  }
  EXPECT_STREQ(failure.what(), "File not found");
  // rfind from position 0 tests only how the detail begins; what follows holds the path of the
  // temporary folder, which differs from run to run.
  EXPECT_EQ(failure.detail.rfind("\xc3\xa9T\xc3\xa9.BAS (looked for ", 0), 0u) << failure.detail;
}

TEST(SharedFolders, NoOutputGoesThroughAnotherUsersLinkInAStickyFolder) {
  SKIP_UNLESS_OTHER_USER(other);
  // Each mode gets a table and folder of its own, so the link is made afresh and an earlier mode
  // cannot have changed the secret file.
  for (const FileMode mode : {FileMode::Output, FileMode::Append, FileMode::Replace}) {
    Table t;
    writeBytes(t.dir / "secret.txt", "secret\n");
    fs::create_directory(t.dir / "S");
    // The refusal rests on three things together: the folder is writable by everyone, it has the
    // sticky bit, and the link belongs to another user.
    fs::permissions(t.dir / "S", fs::perms::all | fs::perms::sticky_bit);
    fs::create_symlink(t.dir / "secret.txt", t.dir / "S/ramlist.tem");
    // lchown changes the owner of the link itself, where chown would follow it to the secret file.
    // A group of -1 leaves the group as it is.
    ASSERT_EQ(::lchown((t.dir / "S/ramlist.tem").c_str(), *other, static_cast<gid_t>(-1)), 0);
    t.names.drives['C' - 'A'] = t.dir / "S";
    Failure failure("none");
    try {
      t.files.open(3, "C:RAMLIST.TEM", mode, 0);  // the lower-case link found for it
    } catch (const Failure& f) {
      failure = f;
    }
    EXPECT_STREQ(failure.what(), "Path/File access error");
    // The message names the resolved path, which differs from dir.path if the temporary folder is
    // itself reached through a link.
    const std::string real = fs::canonical(t.dir.path).string();
    EXPECT_EQ(failure.detail, "C:RAMLIST.TEM: " + real +
                                  "/S/ramlist.tem is a symbolic link of "
                                  "another user's in the shared folder " +
                                  real + "/S (sticky and writable by everyone), not followed");
    // Had the link been followed, Output would have replaced this text and Append would have added
    // to it.
    EXPECT_EQ(readBytes(t.dir / "secret.txt"), "secret\n");
  }
}

TEST(SharedFolders, NoPrinterFileThroughAnotherUsersLinkInAStickyFolder) {
  SKIP_UNLESS_OTHER_USER(other);
  TempDir dir;
  writeBytes(dir / "secret.txt", "secret\n");
  fs::create_directory(dir / "S");
  fs::permissions(dir / "S", fs::perms::all | fs::perms::sticky_bit);
  fs::create_symlink(dir / "secret.txt", dir / "S/LPT1.PRN");
  ASSERT_EQ(::lchown((dir / "S/LPT1.PRN").c_str(), *other, static_cast<gid_t>(-1)), 0);
  // Building the printer opens nothing, so the refusal comes from the first write and not from
  // here.
  Printer printer(dir / "S/LPT1.PRN", nullptr);
  EXPECT_EQ(failureOf([&] { printer.write("x"); }), "Path/File access error");
  EXPECT_EQ(readBytes(dir / "secret.txt"), "secret\n");
}

TEST(HostNames, PrinterName) {
  for (const char* yes : {"LPT1:", "lpt1:", "Lpt1:"}) EXPECT_TRUE(isPrinterName(yes)) << yes;
  // Only the whole name with its colon counts, in upper or lower case; a drive in front or a
  // character behind makes it another name.
  for (const char* no : {"LPT1", "LPT2:", "LPT1:X", "", "C:LPT1:"}) {
    EXPECT_FALSE(isPrinterName(no)) << no;
  }
}

// ---------------------------------------------------------------------------------------------
// The printer and "LPT1:"
// ---------------------------------------------------------------------------------------------

TEST(PrinterFile, Width135ContinuesLongLines) {
  Table t;
  // The width is set for the device by name before it is opened, and the file opened on it takes
  // it over.
  t.files.setDeviceWidth("LPT1:", 135);
  t.files.open(2, "lpt1:", FileMode::Output, 0);
  t.files.write(2, std::string(100, 'a'));
  // Column 101 leaves room for 35 characters up to 135, so the b's are split 35 and 5.
  t.files.write(2, std::string(40, 'b'));
  t.files.lineEnd(2);
  // A line of exactly 135 characters gets only the CR LF of lineEnd. The break is made when a
  // further character comes, not when the line is full; otherwise an empty line would follow.
  t.files.write(2, std::string(135, 'c'));
  t.files.lineEnd(2);
  t.files.close(2);
  EXPECT_EQ(t.printed, std::string(100, 'a') + std::string(35, 'b') + "\r\n" + std::string(5, 'b') +
                           "\r\n" + std::string(135, 'c') + "\r\n");
}

TEST(PrinterFile, NoWidthNoEndOfFileByte) {
  Table t;
  t.files.open(1, "LPT1:", FileMode::Output, 0);
  t.files.write(1, std::string(300, 'x'));
  // With no width set the column just goes on counting: 300 characters give 301.
  EXPECT_EQ(t.files.column(1), 301);
  t.files.close(1);
  EXPECT_EQ(t.printed, std::string(300, 'x'));
}

TEST(Printer, WidthAndColumn) {
  std::string out;
  Printer p("", &out);
  p.write("abc");
  EXPECT_EQ(p.column(), 4);
  // The width also holds for the line already begun: "abc" leaves one place, so "d" completes it
  // and "efg" goes to the next.
  p.setWidth(4);
  p.write("defg");
  p.lineEnd();
  EXPECT_EQ(p.column(), 1);
  EXPECT_EQ(out, "abcd\r\nefg\r\n");
}

// A carriage return, a backspace or any other control character is seen wherever it stands in
// a printed text, many bytes being looked at together: the column counts from it.
TEST(Printer, ControlCharactersAnywhereInALongTextMoveTheColumn) {
  for (int length = 1; length <= 40; ++length) {
    for (int at = 0; at < length; ++at) {
      for (char control : {'\r', '\b', '\x01', '\x1f'}) {
        std::string text(static_cast<size_t>(length), '\xe9');  // bytes above 127 around it
        text[static_cast<size_t>(at)] = control;
        std::string out;
        Printer p("", &out);
        p.write(text);
        const int after = length - at - 1;  // characters after the control character
        // For length 5 with the control character at 2, two characters follow it. A carriage
        // return gives 1 + 2 = 3. A backspace goes from column 3 back to 2, then on to 4, and
        // never below column 1. Other control characters take no column, so the result is 1 + 2 +
        // 2 = 5.
        const int expected = control == '\r'   ? 1 + after
                             : control == '\b' ? std::max(1, at) + after
                                               : 1 + at + after;
        ASSERT_EQ(p.column(), expected)
            << "length " << length << ", code " << int(control) << " at " << at;
        // The free function must count as the printer does, here from column 1.
        EXPECT_EQ(columnAfterText(1, text), expected) << length << " " << at;
      }
    }
  }
}

TEST(Printer, AppendsToAFileCreatedWhenMissing) {
  TempDir dir;
  writeBytes(dir / "lpt.txt", "old\r\n");
  {
    Printer p(dir / "lpt.txt", nullptr);
    p.write("Hi");
    p.lineEnd();
    p.close();
  }
  EXPECT_EQ(readBytes(dir / "lpt.txt"), "old\r\nHi\r\n");
  {
    // This printer is not closed by hand: leaving the block destroys it, and that must bring the
    // text into the file before it is read.
    Printer p(dir / "new.txt", nullptr);
    p.write("\f");
    p.lineEnd();
  }
  EXPECT_EQ(readBytes(dir / "new.txt"), "\f\r\n");
}

TEST(Printer, PipeToACommand) {
  TempDir dir;
  Printer p("|cat > " + (dir / "out.txt"), nullptr);
  p.write("Hi");
  p.lineEnd();
  // The close has to wait for the command to end, or the file could still be empty when it is read
  // on the next line.
  p.close();
  EXPECT_EQ(readBytes(dir / "out.txt"), "Hi\r\n");
}

TEST(Printer, FailedCommandIsADeviceError) {
  Printer failing("|cat > /dev/null; exit 3", nullptr);
  // The command reads its input to the end, so the write succeeds; its exit status of 3 is known
  // only at the close, which reports it.
  failing.write("Hi");
  EXPECT_EQ(failureOf([&] { failing.close(); }), "Device I/O Error");
  // This command ends without reading. The 64 writes of 64 KB make 4 MB, far more than a pipe
  // holds, so one of them must meet the closed end. That has to come back as a Failure and not end
  // the process by a signal.
  Printer gone("|true", nullptr);
  EXPECT_EQ(failureOf([&] {
              for (int i = 0; i < 64; ++i) gone.write(std::string(1 << 16, 'x'));
            }),
            "Device I/O Error");
}

TEST(Printer, UnreachableOnlyWhenUsed) {
  TempDir dir;
  Printer p(dir / "no/such/folder/lpt.txt", nullptr);
  // Closing a printer that was never written to does not try to reach it, so a program that prints
  // nothing does not fail over a bad target.
  EXPECT_EQ(failureOf([&] { p.close(); }), "no failure");
  EXPECT_EQ(failureOf([&] { p.write("x"); }), "Device Unavailable");
}

}  // namespace
}  // namespace console
