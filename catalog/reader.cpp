// The directory listing reader: numbers the disks of the listing file, stores a disk header
// record and every kept line of each disk, shows its progress in four fixed bands of the
// screen and stops one record short of the capacity.
#include <optional>
#include <string>
#include <string_view>

#include "catalog/run.h"
#include "console/format.h"
#include "dostext/listing_rules.h"

namespace catalog {

namespace {

constexpr int kInputFile = 1;

// Counters of one pass over the listing.
struct Pass {
  int disk = 0;       // disk number, 1-based
  int outerStep = 0;  // step of the outer loop: one per line read outside a disk
  int entries = 0;    // entry lines kept for the current disk
  int header = 0;     // record number of the current disk's header record
  std::string line;   // the line read last (its room kept from line to line)
};

// The disk tag: the disk number right-aligned in three places, and when the volume line has
// "is" at position 17 or later, " Volume " and the line's tail from the drive letter on.
std::string diskTag(int disk, std::string_view volumeLine) {
  std::string tag = console::numberText(static_cast<float>(disk));
  if (tag.size() < 3) tag.insert(0, 3 - tag.size(), ' ');
  size_t is = volumeLine.find("is");
  size_t position = is == std::string_view::npos ? 0 : is + 1;
  if (position >= 17) {
    tag += " Volume ";
    tag += volumeLine.substr(volumeLine.size() - (position - 3));
  }
  return tag;
}

// True when one more disk header and line would not fit below the capacity.
bool storeFull(const RunState& st) {
  return recordCount(st.store) + 2 > st.store.capacity;
}

// The capacity stop: the message, then the question whether to go on with what is stored.
StepEntry capacityStop(RunState& st) {
  st.con.scr().print("More core required than 64K. Use KATUVC with RAM DISK").nl();
  std::string answer = st.con.input("************           Do you want to continue (Y/N) ", true);
  return isYes(answer) ? StepEntry::DiskSummary : StepEntry::EndOfRun;
}

// Puts the listing at its first line and the store in its loading state. A second pass (R at
// step 1) finds the listing read to its end or closed and the work file open for lookup, and
// starts both anew.
void rewindFiles(RunState& st) {
  const bool reentry = openedForLookup(st.store) || recordCount(st.store) > 0;
  // A first pass reads the listing the dialogue has just opened (held whole since then, so a
  // listing removed meanwhile is still read); a re-entry reads it again from its start.
  if (reentry || !st.con.files().isOpen(kInputFile)) {
    if (st.con.files().isOpen(kInputFile)) st.con.close(kInputFile);
    st.con.open(kInputFile, st.settings.inputName, console::FileMode::Input);
  }
  if (reentry) createStore(st.con, st.store, st.settings.workName);
  st.store.count = 0;
}

// The blinking notice and the two heading rows, drawn when a disk opens.
void showDiskHeadings(RunState& st) {
  console::Console& con = st.con;
  con.color(st.scheme.background + 16, st.scheme.text);
  con.locate(21, 55);
  con.scr().print(" HIT ANY KEY TO HALT ").nl();
  con.color(st.scheme.text, st.scheme.background);
  con.locate(1, 1);
  con.scr().print("Disk  Rec <--------------- DIR ----------------->").nl();
  con.locate(2, 1);
  con.scr().print("____  ___ _______________________________________").nl();
}

// Row 2 from column 53: the records stored so far.
void showRecordCount(RunState& st) {
  st.con.locate(2, 53);
  st.con.scr().print("Number of Records :").print(recordCount(st.store)).nl();
}

// Shows a line in its disk's band: four bands of four rows, the band chosen by the half outer
// step and the row within it by the record count. A volume line on the very first line gives
// band -1, taken as band 3 so the line stays on the screen.
void showInBand(RunState& st, const Pass& p, const std::string& line) {
  float halfStep = p.outerStep / 2.0f;
  long band = console::wholeNumber(halfStep - 1) % 4;
  if (band < 0) band += 4;
  st.con.locate(3 + recordCount(st.store) % 4 + 5 * static_cast<int>(band), 1);
  static const console::UsingFormat kNumbers("#### ");
  console::PrintLine shown;
  shown.formatted(kNumbers, {halfStep, static_cast<float>(p.entries)}).text(line);
  st.con.scr().print(shown.view()).nl();
}

// Opens a disk at its volume line: header record, the two lines after the volume line read
// and dropped, the headings. False when the input ends within those two lines.
bool openDisk(RunState& st, Pass& p, const std::string& volumeLine) {
  ++p.disk;
  std::string text = "Disk #" + diskTag(p.disk, volumeLine);
  p.header = recordCount(st.store) + 1;
  appendRecord(st.con, st.store, text, static_cast<int16_t>(p.header), 0);
  p.entries = 0;
  for (int i = 0; i < dostext::kItemsAfterVolume; ++i) {
    if (st.con.eof(kInputFile)) return false;
    st.con.readItem(kInputFile, p.line);
  }
  showDiskHeadings(st);
  return true;
}

// Stores one entry line of the open disk after the zero fill (so "File(s)" starts in column 5)
// and the padding to 40 characters. True when it was the summary line, which closes the disk.
bool keepEntry(RunState& st, Pass& p, std::string& line) {
  const bool summary = dostext::summaryMarkColumn(line) > 0;
  line = dostext::keptLine(std::move(line));
  ++p.entries;
  int entry = p.entries + (summary ? kSummaryMark : 0);
  appendRecord(st.con, st.store, line, static_cast<int16_t>(p.header), static_cast<int16_t>(entry));
  return summary;
}

// The lines of one open disk, at most 512. Returns a transfer when the input ends or the
// store is full; nothing when the disk closed.
std::optional<StepEntry> readDiskLines(RunState& st, Pass& p) {
  for (int lineCounter = 1; lineCounter <= dostext::kDiskLines; ++lineCounter) {
    if (st.con.eof(kInputFile)) return StepEntry::DiskSummary;
    showRecordCount(st);
    if (storeFull(st)) return capacityStop(st);
    st.con.readItem(kInputFile, p.line);
    if (p.line.empty()) continue;
    showInBand(st, p, p.line);
    if (keepEntry(st, p, p.line)) return std::nullopt;
  }
  return std::nullopt;
}

// The outer loop: skips lines outside a disk, polls the keyboard once a step and reads a
// whole disk in the step of its volume line.
StepEntry readDisks(RunState& st, Pass& p) {
  for (p.outerStep = 1; p.outerStep <= st.store.capacity; ++p.outerStep) {
    if (st.con.eof(kInputFile)) return StepEntry::DiskSummary;
    if (storeFull(st)) return capacityStop(st);
    st.pollHalt(kHaltReadAndCombine);
    st.con.readItem(kInputFile, p.line);
    if (p.line.find(dostext::kVolumeMark) == std::string::npos) continue;
    const std::string volumeLine = p.line;
    if (!openDisk(st, p, volumeLine)) return StepEntry::DiskSummary;
    if (std::optional<StepEntry> transfer = readDiskLines(st, p)) return *transfer;
  }
  return capacityStop(st);
}

}  // namespace

StepEntry readListing(RunState& st) {
  if (isYes(st.settings.sortAnswer)) selectSortKey(st);
  rewindFiles(st);
  Pass pass;
  st.con.color(st.scheme.text, st.scheme.shade);
  st.con.cls();
  st.con.color(st.scheme.text, st.scheme.background);
  return readDisks(st, pass);
}

}  // namespace catalog
