// katuva over a whole collection: -k past the bad SOURCEs, --replace, the listing file's lock
// and checks, its update as a stream, warnings gathered, find and export, and the parsers
// behind them (patterns, CUE sheets).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "katuva/cue.h"
#include "katuva/error.h"
#include "katuva/find.h"
#include "katuva/kinds.h"
#include "katuva/kinds/extracted.h"
#include "katuva/listing_walk.h"
#include "katuva/output.h"
#include "katuva/report.h"
#include "tests/katuva/katuva_support.h"

namespace {

namespace fs = std::filesystem;
using katuva_test::readBytes;
using katuva_test::Result;
using katuva_test::runKatuva;
using katuva_test::shell;
using katuva_test::TempDir;
using test_support::writeBytes;

// A folder `name` under `tmp` holding `files` files of 100 bytes, dated 1990-05-06 07:08.
std::string diskFolder(const TempDir& tmp, const std::string& name, int files) {
  // create_directories makes parents as well, which lets `name` be a path such as "s0/games", and
  // accepts a folder that exists, so a second call with a larger count adds files to the same
  // disk.
  const std::string folder = tmp / name;
  fs::create_directories(folder);
  for (int f = 0; f < files; ++f) {
    const std::string file = folder + "/file" + std::to_string(f) + ".txt";
    writeBytes(file, std::string(100, 'x'));
    // The time is part of the listing; left to the clock, the expected text would differ from run
    // to run.
    katuva_test::setTime(file, 1990, 5, 6, 7, 8);
  }
  return folder;
}

// The listing katuva writes of `folder` as a 360 KB disk.
std::string listingOf(const std::string& folder) {
  // The free bytes are counted from this size (362496 - 100 = 362396 for one file), so a run
  // compared with this text needs the same --disk-size. Written to standard output, the label
  // meets no earlier disk and is never numbered; tests that expect "~2" edit it in themselves.
  const Result result = runKatuva({"-o", "-", "--disk-size", "362496", folder});
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

TEST(KeepGoing, ABadSourceIsNamedAndLeftOutAndTheOthersWritten) {
  TempDir tmp;
  const std::string one = diskFolder(tmp, "one", 1), two = diskFolder(tmp, "two", 2);
  const std::string bad = tmp / "notes.txt";
  // Long enough to fill several sectors, yet the bytes make no FAT boot sector.
  writeBytes(bad, std::string(2000, 'n'));
  const std::string out = tmp / "LIST.TEM";
  const Result result = runKatuva({"-k", "-o", out, "--disk-size", "362496", one, bad, two});
  // A run that left something out ends with 1 although the other disks were written.
  EXPECT_EQ(result.status, 1);
  // In these runs a disk of n files counts as n + 2 records: 3 for `one` and 4 for `two` make the
  // 7.
  EXPECT_EQ(result.err, "katuva: " + bad +
                            ": neither a folder nor a FAT disk image; left out\n"
                            "katuva: 2 sources read, 2 disks written, 7 records, 1 left out, 0 "
                            "warnings\n"
                            "katuva: 1 of 3 sources left out\n");
  EXPECT_EQ(readBytes(out), listingOf(one) + listingOf(two));
  // without -k the first bad SOURCE ends the run and the file stays as it was
  const Result strict = runKatuva({"-o", out, one, bad, two});
  EXPECT_EQ(strict.status, 1);
  // `one` was read before the bad SOURCE was met, yet none of it may reach the file, which still
  // holds the two disks of the first run.
  EXPECT_EQ(strict.err, "katuva: " + bad + ": neither a folder nor a FAT disk image\n");
  EXPECT_EQ(readBytes(out), listingOf(one) + listingOf(two));
}

TEST(Replace, ADiskOfALabelInTheFileIsReplacedWhereItStands) {
  TempDir tmp;
  const std::string games = diskFolder(tmp, "games", 1), work = diskFolder(tmp, "work", 2);
  const std::string out = tmp / "LIST.TEM";
  // OLD is no SOURCE of any run below, so its text must come through all of them byte for byte.
  const std::string old =
      "\r\n Volume in drive A is OLD\r\n Directory of  A:\\\r\n\r\n"
      "OLD      TXT       10  01-01-90  12:00a\r\n"
      "        1 File(s)            1000 bytes free\r\n";
  writeBytes(out, old);
  // Kept in a variable because the second run must be the very same command for "unchanged" to
  // mean anything.
  const std::vector<std::string> run = {"--replace", "-o",  out, "--disk-size",
                                        "362496",    games, work};
  ASSERT_EQ(runKatuva(run).status, 0);
  const std::string first = readBytes(out);
  // Neither label is in the file yet, so --replace has nothing to replace and appends the disks in
  // the order of the SOURCEs.
  EXPECT_EQ(first, old + listingOf(games) + listingOf(work));
  // the same command again leaves every byte (and the file itself) as it was
  struct stat before {
  }, after{};
  ::stat(out.c_str(), &before);
  const Result again = runKatuva(run);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(readBytes(out), first);
  ::stat(out.c_str(), &after);
  // The inode tells a file left alone from one written anew and renamed over it, which equal bytes
  // cannot.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(again.err,
            "katuva: 2 sources read, 2 disks written (0 replaced, 2 unchanged, 0 "
            "appended), 7 records, 0 left out, 0 warnings\n");
  // a disk that changed takes its old place; the disks before and after stay byte for byte
  diskFolder(tmp, "games", 3);
  // The folder grew from one file to three, so the new text is longer than the old and the disk
  // after it has to move along intact.
  ASSERT_EQ(runKatuva({"--replace", "-o", out, "--disk-size", "362496", games}).status, 0);
  // listingOf reads the folder as it is now, so this is the new GAMES between the untouched OLD
  // and WORK.
  EXPECT_EQ(readBytes(out), old + listingOf(games) + listingOf(work));
  // without --replace the label is numbered and the disk appended, as always
  ASSERT_EQ(runKatuva({"-o", out, "--disk-size", "362496", games}).status, 0);
  // GAMES is taken in the file, so the appended copy must be GAMES~2. The first "GAMES" in the
  // text is the one in the volume line, and the entries are named FILE0 and so on.
  std::string numbered = listingOf(games);
  numbered.replace(numbered.find("GAMES"), 5, "GAMES~2");
  EXPECT_EQ(readBytes(out), old + listingOf(games) + listingOf(work) + numbered);
}

TEST(Replace, AFileWithLfLinesGetsCrLfOnceAndIsStableAfter) {
  TempDir tmp;
  const std::string games = diskFolder(tmp, "games", 1);
  const std::string out = tmp / "LIST.TEM";
  std::string lf = listingOf(games);
  // Erasing the CR leaves the LF at `at`, so the search can go on from the same place: "\r\n\r\n"
  // loses the CR at 0, and the next pair is then found at 1.
  for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at)) {
    lf.erase(at, 1);
  }
  writeBytes(out, lf);
  const std::vector<std::string> run = {"--replace", "-o", out, "--disk-size", "362496", games};
  // The disk's content is the same as in the file and only the line ends differ; the run must
  // still write them as CR LF.
  ASSERT_EQ(runKatuva(run).status, 0);
  EXPECT_EQ(readBytes(out), listingOf(games));
  // A second run must find nothing more to convert, and no line may gain a second CR.
  ASSERT_EQ(runKatuva(run).status, 0);
  EXPECT_EQ(readBytes(out), listingOf(games));
}

TEST(OutputFile, AnImageAScriptOrASourceIsRefusedAndLeftAsItIs) {
  if (!katuva_test::haveFatTools()) GTEST_SKIP() << "mkfs.fat or mcopy missing";
  TempDir tmp;
  const std::string disk = diskFolder(tmp, "disk", 1);
  const std::string image = tmp / "c.img";
  // the same bytes every run: a random volume serial holding a byte 26 would be found first
  shell("mkfs.fat --invariant -C -n GAMES '" + image + "' 360");
  writeBytes(tmp / "run.sh", "#!/bin/sh\necho hi\n");
  // A line of 300 characters is quoted by its first 80 with the full length after it, so the
  // message stays readable.
  writeBytes(tmp / "long.tem", std::string(300, 'L') + "\r\n");
  // `why` is compared as a prefix: for the image it stops at the opening quote, because binary
  // bytes follow. The last case would fail both checks, being no listing and also a SOURCE, and
  // pins down that the SOURCE is the reason given.
  struct {
    std::string file;
    std::vector<std::string> sources;
    std::string why;  // after "katuva: FILE: "
  } cases[] = {
      {image, {disk}, "not a listing file (line 1 is no line of a DIR listing: \""},
      {tmp / "run.sh",
       {disk},
       "not a listing file (line 1 is no line of a DIR listing: \"#!/bin/sh\"); -o takes a "
       "missing or empty file or a listing file, and this one is left as it is\n"},
      {tmp / "long.tem",
       {disk},
       "not a listing file (line 1 is longer than a listing's lines: \"" + std::string(80, 'L') +
           "...\" (300 characters)); -o takes a missing or empty file or a listing file, and "
           "this one is left as it is\n"},
      {image,
       {image},
       "is also a SOURCE of this run; the listing file must be another file, and "
       "this one is left as it is\n"},
  };
  for (const auto& c : cases) {
    const std::string before = readBytes(c.file);
    std::vector<std::string> args = {"-o", c.file};
    args.insert(args.end(), c.sources.begin(), c.sources.end());
    const Result result = runKatuva(args);
    EXPECT_EQ(result.status, 1) << c.file;
    EXPECT_EQ(result.err.rfind("katuva: " + c.file + ": " + c.why, 0), 0u) << result.err;
    // A refusal must come before the file is opened for writing, or the image would already be cut
    // short.
    EXPECT_EQ(readBytes(c.file), before) << c.file;
  }
  // a listing file, an empty file and one ended by a byte 26 are taken
  for (const std::string& text : {std::string(), listingOf(disk), listingOf(disk) + "\x1a"}) {
    // Written afresh for each text, since the run before has appended a disk to it.
    writeBytes(tmp / "ok.tem", text);
    EXPECT_EQ(runKatuva({"-o", tmp / "ok.tem", disk}).status, 0) << text;
  }
}

TEST(OutputFile, TheListingFileTestReadsLinesOfEveryEra) {
  // Differs from the older style of the other tests in its serial number line, thousands
  // separators, lower-case "file(s)" and a total on a line apart from the free bytes. The byte 26
  // at the very end is allowed.
  const std::string dos6 =
      " Volume in drive C is MS-DOS_6\r\n Volume Serial Number is 1E4F-2A17\r\n"
      " Directory of C:\\\r\n\r\nCOMMAND  COM        54,645 05-31-94   6:22a\r\n"
      "DOS          <DIR>        05-31-94   6:22a\r\n"
      "        2 file(s)         54,645 bytes\r\n"
      "                    42,123,264 bytes free\r\n\x1a";
  // An empty answer means the text is a listing; otherwise the answer is the reason it is not.
  EXPECT_EQ(katuva::notAListingFile(dos6), "");
  // The length is given because the literal holds zero bytes; without it the string would end
  // after "MZ\x90". The reason quotes the line's bytes as they are, with no escapes.
  const std::string exe("MZ\x90\0\3\0\0\0", 8);
  EXPECT_EQ(katuva::notAListingFile(exe), "line 1 is no line of a DIR listing: \"" + exe + "\"");
  // The first line passes as an entry, so the refusal comes from the byte 26 alone: here text
  // follows it, while in `dos6` nothing does.
  EXPECT_EQ(katuva::notAListingFile("A        TXT       10  01-01-90  12:00a\r\n\x1a\r\nmore\r\n"),
            "a byte 26 (end of file) stands before its end");
}

// Runs katuva with `args` in a child process; its standard error goes to `err` when given.
pid_t startKatuva(std::vector<std::string> args, int err = -1) {
  // The parent leaves at once with the child's pid; all that follows runs in the child, which must
  // never return into the test.
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(err >= 0 ? err : null, STDERR_FILENO);
  ::dup2(null, STDOUT_FILENO);
  // A flock lock belongs to the open file, which fork shares, so a copy left open here would keep
  // the lock after the test closes its own and the run would wait for itself. The loop comes after
  // the dup2 calls because it also closes the descriptors they copied from.
  for (int fd = 3; fd < 1024; ++fd) ::close(fd);  // a lock the test holds stays the test's
  // The program's name must go in before the pointers are taken, since the insertion moves the
  // strings.
  args.insert(args.begin(), "katuva");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  // argv ends in a null pointer that argc does not count, hence the - 1 below. _exit then leaves
  // without the exit handlers and buffered output the child inherited from the test program.
  argv.push_back(nullptr);
  ::_exit(katuva::katuvaMain(static_cast<int>(argv.size()) - 1, argv.data()));
}

// The exit status of a child.
int statusOf(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal gives 128 plus its number, as in a shell (SIGKILL, 9, gives 137), so
  // a crash is never taken for exit status 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(OutputFile, TwentyRunsAtOnceKeepTwentyDisks) {
  TempDir tmp;
  const std::string out = tmp / "LIST.TEM";
  std::vector<pid_t> runs;
  for (int i = 0; i < 20; ++i) {
    // The folder is built before the fork, as an argument of the call, so each run finds its disk
    // complete. None is waited for here, which lets the runs overlap; their labels differ, so no
    // numbering comes into play.
    runs.push_back(startKatuva({"-o", out, diskFolder(tmp, "disk" + std::to_string(i), 3)}));
  }
  // All runs have to be over before the file is read or the folder searched for leftovers.
  for (pid_t pid : runs) EXPECT_EQ(statusOf(pid), 0);
  const std::string text = readBytes(out);
  // A disk has one volume line, so counting those counts disks. Two runs that read the same old
  // file and wrote in turn would lose one, and the count would fall below 20.
  std::size_t disks = 0;
  for (std::size_t at = text.find("Volume in drive"); at != std::string::npos;
       at = text.find("Volume in drive", at + 1)) {
    ++disks;
  }
  EXPECT_EQ(disks, 20u) << text;
  for (const std::string& name : test_support::namesIn(tmp.path.string())) {
    EXPECT_NE(name[0], '.') << name;  // no temporary file left
  }
}

TEST(OutputFile, ARunWaitsForTheLockAndSaysSoOnce) {
  TempDir tmp;
  const std::string out = tmp / "LIST.TEM";
  // The file has to exist for the test to open and lock it before the run starts.
  writeBytes(out, "");
  const int held = ::open(out.c_str(), O_RDONLY);
  // flock needs no write access, so the read-only descriptor will do.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  // The child writes its standard error into the pipe. The test then closes its own write end,
  // because the last read loop ends only once no write end is open.
  const pid_t run = startKatuva({"-o", out, diskFolder(tmp, "disk", 1)}, pipe[1]);
  ::close(pipe[1]);
  std::string said;
  char buffer[256];
  // Reading up to the first newline makes sure the run has come as far as its waiting message
  // before the file is looked at. The break keeps a run that ends without a word from looping here
  // forever.
  while (said.find('\n') == std::string::npos) {
    const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
    if (got <= 0) break;
    said.append(buffer, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(readBytes(out), "");  // it waits
  ::close(held);                  // the other run is done
  // The rest of the output is far smaller than a pipe's buffer, so the child can finish before
  // anyone reads it.
  EXPECT_EQ(statusOf(run), 0);
  for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe[0]);
  // Compared whole, so a second waiting message would show. With no --disk-size the run picks the
  // floppy itself and says so: 362496 - 100 = 362396 bytes free.
  EXPECT_EQ(said, "katuva: " + out +
                      " is being written by another katuva run; waiting for it to finish\n"
                      "katuva: " +
                      (tmp / "disk") +
                      ": 100 bytes in files; listed as a 360 KB floppy (362496 bytes), 362396 "
                      "bytes free\n");
  EXPECT_NE(readBytes(out).find(" Volume in drive A is DISK"), std::string::npos);
}

TEST(OutputFile, A512MegabyteListingIsAppendedToInFlatMemory) {
  TempDir tmp;
  const std::string out = tmp / "BIG.TEM";
  std::string block;
  // d % 7 gives the labels OLD0 to OLD6 over and over, so the file is full of repeated labels,
  // OLD3 among them.
  for (int d = 0; d < 200; ++d) {
    block += "\r\n Volume in drive A is OLD" + std::to_string(d % 7) +
             "\r\n Directory of  A:\\\r\n\r\nA        TXT       10  01-01-90  12:00a\r\n"
             "        1 File(s)            1000 bytes free\r\n";
  }
  {
    std::ofstream file(out, std::ios::binary);
    // Writes whole blocks until 512 MB are reached, so the file ends after a complete disk and may
    // be larger by less than one block. Its real size is therefore asked for below.
    for (std::size_t size = 0; size < (std::size_t{512} << 20); size += block.size()) file << block;
  }
  const std::uintmax_t oldSize = fs::file_size(out);
  const std::string disk = diskFolder(tmp, "old3", 1);  // its label is among the old ones
  const pid_t run = startKatuva({"-o", out, "--disk-size", "362496", disk});
  // The child has to be waited for first, as RUSAGE_CHILDREN counts children that have ended and
  // been waited for.
  ASSERT_EQ(statusOf(run), 0);
  struct rusage usage {};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  // On Linux ru_maxrss is in kilobytes and is that of the largest child, not a sum. 40 MB against
  // a file of 512 MB shows that the old text was not held in memory.
  EXPECT_LT(usage.ru_maxrss, 40 * 1024) << "kilobytes at most";
  // However many disks are called OLD3 already, the first free number is 2, as no OLD3~2 is in the
  // file.
  std::string added = listingOf(disk);
  added.replace(added.find("OLD3"), 4, "OLD3~2");
  EXPECT_EQ(fs::file_size(out), oldSize + added.size());
  std::ifstream file(out, std::ios::binary);
  // Reads the appended part alone, so the test does not load the large file either; the size
  // checked above shows that nothing was lost before it.
  file.seekg(static_cast<std::streamoff>(oldSize));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), added);
}

TEST(Warnings, ManyOfOneKindMakeOneLine) {
  TempDir tmp;
  std::vector<std::string> args = {"-o", tmp / "LIST.TEM", "--disk-size", "362496"};
  // Seven folders under different parents are all named "games": the first keeps GAMES and the
  // other six must be numbered, hence 6 warnings.
  for (int i = 0; i < 7; ++i)
    args.push_back(diskFolder(tmp, "s" + std::to_string(i) + "/games", 1));
  const Result result = runKatuva(args);
  ASSERT_EQ(result.status, 0) << result.err;
  // Five disks are named and the sixth is counted as "1 more". The summary still counts 6 warnings
  // though they share a line, and 7 disks of 3 records make 21.
  EXPECT_EQ(result.err,
            "katuva: warning: 6 labels were used by earlier disks of the listing file "
            "and were numbered (~2, ~3, ...): " +
                (tmp / "s1/games") + ", " + (tmp / "s2/games") + ", " + (tmp / "s3/games") + ", " +
                (tmp / "s4/games") + ", " + (tmp / "s5/games") +
                " and 1 more\n"
                "katuva: 7 sources read, 7 disks written, 21 records, 0 left out, 6 "
                "warnings\n");
}

TEST(Warnings, TheProgressLineFitsTheTerminal) {
  EXPECT_EQ(katuva::Progress::line(11, 500, "disks/game12.img", 80),
            "katuva: 11 of 500 sources, disks/game12.img");
  // The text before the name takes 24 characters, so 12 of the name and three dots make 39, one
  // less than the 40 columns.
  EXPECT_EQ(katuva::Progress::line(1, 2, std::string(100, 'n'), 40),
            "katuva: 1 of 2 sources, nnnnnnnnnnnn...");
  // An escape sequence in a file's name is written out, or it would act on the terminal that shows
  // the progress.
  EXPECT_EQ(katuva::Progress::line(1, 2, "a\x1b[2Jb", 80), "katuva: 1 of 2 sources, a\\x1b[2Jb");
}

// A small catalogue written by hand: GAMES, a disk without a label, and "WORK, A".
const std::string kCatalogue =
    "\r\n Volume in drive A is GAMES\r\n Directory of  A:\\\r\n\r\n"
    "CHESS    EXE    40000  10-20-85  12:00p\r\n"
    "README   TXT      512  01-01-86  01:00p\r\n"
    "        2 File(s)          688128 bytes free\r\n"
    "\r\n Volume in drive A has no label\r\n Directory of  A:\\\r\n\r\n"
    "OLDCHESS DAT     1234  02-03-88  09:15a\r\n"
    "DOCS         <DIR>     02-03-88  09:15a\r\n"
    "        2 File(s)          357376 bytes free\r\n"
    "\r\n Volume in drive A is WORK, A\r\n Directory of  A:\\\r\n\r\n"
    "BUDGET   WK1   260000  02-02-86  10:00a\r\n"
    "NOTE                12  03-04-90  11:00p\r\n"
    "        2 File(s)         1197056 bytes free\r\n";

TEST(Find, EntriesByPatternGroupedByDisk) {
  TempDir tmp;
  const std::string cat = tmp / "CAT.TEM";
  writeBytes(cat, kCatalogue);
  // "chess" has no wildcard and is found inside OLDCHESS too. Two patterns are alternatives, with
  // hits in the file's order, not the patterns'. "*." takes entries without an extension, a
  // directory included. A search that finds nothing ends with 1 and prints nothing.
  struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"chess"},
       0,
       cat + ", disk 1 (GAMES):\n  CHESS    EXE    40000  10-20-85  12:00p\n" + cat +
           ", disk 2 (no label):\n  OLDCHESS DAT     1234  02-03-88  09:15a\n"},
      {{"*.txt", "b?dget.*"},
       0,
       cat + ", disk 1 (GAMES):\n  README   TXT      512  01-01-86  01:00p\n" + cat +
           ", disk 3 (WORK, A):\n  BUDGET   WK1   260000  02-02-86  10:00a\n"},
      {{"*."},
       0,
       cat + ", disk 2 (no label):\n  DOCS         <DIR>     02-03-88  09:15a\n" + cat +
           ", disk 3 (WORK, A):\n  NOTE                12  03-04-90  11:00p\n"},
      {{"File(s)"}, 1, ""},  // summary lines are no entries
      {{"nothing"}, 1, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"find"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-f", cat});
    // Entries are printed as they stand in the file, indented by two spaces, under a line naming
    // the file, the disk's number and its label.
    const Result result = runKatuva(args);
    EXPECT_EQ(result.status, c.status) << c.args[0];
    EXPECT_EQ(result.out, c.out) << c.args[0];
    EXPECT_EQ(result.err, "") << c.args[0];
  }
  // two files, one of them missing: the hits of the other, then exit status 2
  const Result two = runKatuva({"find", "readme.*", "-f", tmp / "gone.tem", "-f", cat});
  // The unreadable file outranks the hit, which alone would give 0, so a script cannot take the
  // search for complete.
  EXPECT_EQ(two.status, 2);
  EXPECT_EQ(two.out, cat + ", disk 1 (GAMES):\n  README   TXT      512  01-01-86  01:00p\n");
  EXPECT_EQ(two.err,
            "katuva: " + (tmp / "gone.tem") + ": cannot be read (No such file or directory)\n");
  // Without a PATTERN this is a wrong command line, which has status 2 as well.
  EXPECT_EQ(runKatuva({"find"}).status, 2);
}

TEST(Export, EveryEntryAsACsvRecordWithItsDisksFigures) {
  TempDir tmp;
  const std::string cat = tmp / "CAT.TEM";
  writeBytes(cat, kCatalogue);
  const Result result = runKatuva({"export", "-f", cat});
  ASSERT_EQ(result.status, 0) << result.err;
  // The last two columns are the disk's own file count and free bytes, repeated on each of its
  // records. A disk without a label leaves that field empty, a directory has <DIR> for its size,
  // and the comma in "WORK, A" forces quotes.
  EXPECT_EQ(result.out,
            "disk,label,name,extension,size,date,time,files,free\r\n"
            "1,GAMES,CHESS,EXE,40000,10-20-85,12:00p,2,688128\r\n"
            "1,GAMES,README,TXT,512,01-01-86,01:00p,2,688128\r\n"
            "2,,OLDCHESS,DAT,1234,02-03-88,09:15a,2,357376\r\n"
            "2,,DOCS,,<DIR>,02-03-88,09:15a,2,357376\r\n"
            "3,\"WORK, A\",BUDGET,WK1,260000,02-02-86,10:00a,2,1197056\r\n"
            "3,\"WORK, A\",NOTE,,12,03-04-90,11:00p,2,1197056\r\n");
  // A quote inside a field is doubled and the field put in quotes, so say "hi" grows from 8 to 12
  // characters.
  EXPECT_EQ(katuva::csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
}

TEST(Find, DosWildcardsAndPlainText) {
  // Letters match in either case. "*.*" also takes names without an extension, "*." takes those
  // alone, and "?" stands for exactly one character, so ?BC.TXT misses AABC.TXT. Text without
  // wildcards is searched for in the name with its dot: "s.e" is found in CHESS.EXE, "ss.d" is
  // not.
  struct {
    const char* pattern;
    const char* name;
    const char* ext;
    bool hit;
  } cases[] = {
      {"*.*", "NOTE", "", true},        {"*.*", "A", "TXT", true},
      {"*", "A", "TXT", true},          {"*.", "NOTE", "", true},
      {"*.", "A", "TXT", false},        {"a*", "ABC", "", true},
      {"?BC.TXT", "ABC", "TXT", true},  {"?BC.TXT", "AABC", "TXT", false},
      {"*C*.T?T", "ABCD", "TXT", true}, {"chess", "OLDCHESS", "DAT", true},
      {"s.e", "CHESS", "EXE", true},    {"ss.d", "CHESS", "EXE", false},
      {"*.BAS", "X", "BA", false},      {"**a**", "XAY", "", true},
      {"x.y.*", "X", "Y", false},       {"*", "*C@S", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(katuva::matchesPattern(c.pattern, c.name, c.ext), c.hit)
        << c.pattern << " " << c.name << "." << c.ext;
  }
}

TEST(CueSheets, TheFirstDataTrackAndItsLayout) {
  // The sheet has what a parser may trip over: a quoted file name with a space, an audio track
  // first, a mode in lower case, and an INDEX 00 ahead of INDEX 01.
  const katuva::CueSheet sheet = katuva::parseCueSheet(
      "REM GENRE Game\r\nFILE \"Disc One.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n"
      "    INDEX 01 00:00:00\r\n  TRACK 02 mode1/2352\r\n    INDEX 00 01:02:00\r\n"
      "    INDEX 01 01:04:10\r\n");
  ASSERT_EQ(sheet.problem, "");
  const katuva::CueTrack* data = katuva::firstDataTrack(sheet);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->number, 2);
  EXPECT_EQ(data->file, "Disc One.bin");
  // A CD has 75 frames a second, so 01:04:10 is 64 * 75 + 10 = 4810. INDEX 00, the gap before the
  // track, would have given 62 * 75 = 4650.
  EXPECT_EQ(data->start, (1u * 60 + 4) * 75 + 10);
  EXPECT_EQ(data->sectorSize, 2352u);
  // A raw sector of 2352 bytes in mode 1 opens with 12 bytes of sync and 4 of header, so its data
  // begins at 16.
  EXPECT_EQ(data->dataAt, 16u);
  // Lines are counted from 1. 61 seconds is out of range although it is a number. The last sheet
  // is well formed and is still a problem, as it has nothing but audio.
  const char* wrong[][2] = {
      {"TRACK 01 MODE1/2352\n", "line 1: a TRACK before any FILE"},
      {"FILE a BINARY\nINDEX 01 00:00:00\n", "line 2: an INDEX outside a track"},
      {"FILE a BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:61:00\n",
       "line 3: INDEX wants a number and a time mm:ss:ff"},
      {"FILE a WAVE\nTRACK 01 AUDIO\n",
       "no data track of a mode katuva reads (MODE1/2048, MODE1/2352, MODE2/2352, MODE2/2336)"},
  };
  for (const auto& c : wrong) EXPECT_EQ(katuva::parseCueSheet(c[0]).problem, c[1]) << c[0];
}

TEST(Collection, AZipBombOfAFloppyIsRefusedBeforeItFillsTheDisk) {
  if (!katuva_test::haveFatTools() || std::system("command -v zstd >/dev/null") != 0)
    GTEST_SKIP() << "mtools or zstd missing";
  TempDir tmp;
  // a 360 KB floppy, then 64 MB of zero bytes: a few kilobytes compressed, and taken out no
  // further than the floppy its boot sector describes and a megabyte besides
  shell("mkfs.fat -C '" + (tmp / "f.img") + "' 360 && { cat '" + (tmp / "f.img") +
        "'; head -c 64M /dev/zero; } | zstd -q -1 >'" + (tmp / "f.img.zst") + "'");
  const Result result = runKatuva({"-o", tmp / "LIST.TEM", tmp / "f.img.zst"});
  EXPECT_EQ(result.status, 1);
  // The limit is the floppy's 368640 bytes and 1048576 more, 1417216 in all, which is shown as 1.4
  // MB.
  EXPECT_EQ(result.err, "katuva: " + (tmp / "f.img.zst") +
                            "/f.img: holds more than 1.4 MB, more than its boot sector "
                            "describes; left unread\n");
  // The only SOURCE was refused, so not even an empty listing file may be left behind.
  EXPECT_FALSE(fs::exists(tmp / "LIST.TEM"));
}

TEST(Collection, AMemberIsTakenOutNoFurtherThanItsLimit) {
  TempDir tmp;
  // The first path is where the bytes go, the second the name used in messages, so the user reads
  // of the archive's member and not of a temporary file.
  katuva::BoundedFile file(tmp / "member", "games.zip/DISK1.IMA", 8192);
  // Exactly 8192 bytes must be taken without complaint; the single byte that follows is what
  // crosses the limit.
  file.write(std::string(8192, 'x'));
  try {
    file.write("y");
    FAIL() << "a byte past the limit was taken";
  } catch (const katuva::Error& error) {
    EXPECT_STREQ(error.what(),
                 "games.zip/DISK1.IMA: holds more than 8.0 KB, beyond any disk image katuva "
                 "reads; left unread");
    EXPECT_EQ(error.kind, katuva::ErrorKind::Damaged);
  }
}

}  // namespace

namespace {

// A probe of `bytes` as a regular file of that size.
katuva::Probe probeOf(const std::string& bytes) {
  katuva::Probe probe;
  probe.source = "test.img";
  probe.info.st_mode = S_IFREG;
  // The size is that of the whole image while `head` is cut to kHeadBytes, as a kind's test must
  // judge by the first bytes and the file's size.
  probe.info.st_size = static_cast<off_t>(bytes.size());
  probe.head = bytes.substr(0, katuva::Probe::kHeadBytes);
  return probe;
}

}  // namespace

TEST(GuessedKinds, AJv3TableIsToldApartFromABlankBootSector) {
  // a raw hard disk whose boot code sfdisk left blank: zeros, then the partition table
  std::string disk(5 << 20, '\0');
  // The partition table starts at 446: 0x80 marks the first entry as bootable and 450 holds its
  // type. 55 AA at 510 ends the boot sector. Read in threes as JV3 headers, the zeros before it
  // name one and the same sector again and again.
  disk[446] = '\x80';
  disk[450] = '\x01';
  disk[510] = '\x55';
  disk[511] = '\xAA';
  EXPECT_FALSE(katuva::kinds::testJv3(probeOf(disk)));
  // a JV3 image: 18 sectors of 256 bytes on cylinder 0 of side 0, the other headers free
  std::string jv3;
  // A header is three bytes: cylinder, sector, flags. The braces build the string from single
  // characters, as a literal starting with a zero byte would come out empty. The 18 headers take
  // 54 bytes, and free ones of FF fill the table up to 2901 * 3 = 8703.
  for (int sector = 1; sector <= 18; ++sector) jv3 += std::string{'\0', char(sector), '\0'};
  while (jv3.size() < 3 * 2901) jv3 += "\xFF\xFF\xFF";
  jv3 += '\xFF';  // the write-protect byte
  // 18 sectors of 256 bytes are 4608, so the image has 8703 + 1 + 4608 = 13312 bytes. The last
  // check cuts it to 8960, which leaves the table whole but one sector of the 18.
  jv3 += std::string(18 * 256, '\xE5');
  EXPECT_TRUE(katuva::kinds::testJv3(probeOf(jv3)));
  // the same table naming one sector twice is none
  std::string twice = jv3;
  // Byte 4 is the sector number in the second header (bytes 3 to 5), so sector 2 becomes a second
  // sector 1 while the size stays right.
  twice[4] = '\x01';
  EXPECT_FALSE(katuva::kinds::testJv3(probeOf(twice)));
  // nor is one whose sectors the file does not hold
  EXPECT_FALSE(katuva::kinds::testJv3(probeOf(jv3.substr(0, 3 * 2901 + 1 + 256))));
}
