// Files through the host's unit services: name lookup, line reading,
// writing through a temporary name, and the units without a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "file_writer.h"
#include "host/host_api.h"
#include "hostsim.h"
#include "output_faults.h"
#include "test_support.h"
#include "unit_calls.h"

namespace {

using namespace std::string_literals;
using testsupport::read_file;
using testsupport::write_file;

using unitcalls::close_unit;
using unitcalls::open_unit;

// The tests open, read, write and close files by unit number, as the host's callers do, and
// compare the results with what is on disk. The fixture gives each of its tests an empty current
// folder, so relative names cannot meet files from elsewhere. A written file takes its final name
// at the close, so tests close a unit before they expect new contents. Loading a case drops the
// writers still open, which both the fixture and the killed-writer test rely on.
bool exists(const std::string& name) {
  int64_t unit = 0, flag = -1, status = -1;
  HOST_INQUIRE(&unit, " ", 1, name.data(), static_cast<int64_t>(name.size()), " ", 1, "EXIST", 5,
               "XXX", 3, &flag, &status);
  return flag == 1;
}

void write(int64_t unit, const std::string& line) {
  int64_t n = static_cast<int64_t>(line.size());
  HOST_WRITE_LINE(&unit, line.data(), &n);
}

// The outcome of one read. The line is left empty unless the status is HOST_READ_OK, and length
// can be larger than the line's size when the capacity cut it short.
struct Got {
  int64_t status;
  std::string line;
  int64_t length;
};

Got read(int64_t unit, int64_t capacity = 200) {
  // The buffer is filled with '#', so a byte the host counted but did not write would show up in
  // the compared line.
  std::vector<char> buf(static_cast<std::size_t>(capacity) + 1, '#');
  int64_t length = -1, status = -7;
  HOST_READ_LINE(&unit, buf.data(), &capacity, &length, &status);
  // A line of 2 characters read with capacity 1 reports length 2, and min keeps the copy to the 1
  // character that was stored. If length was left at -1, the huge converted value is not used,
  // because the status is then not OK.
  std::size_t shown = static_cast<std::size_t>(std::min(length, capacity));
  return {status, std::string(buf.data(), status == HOST_READ_OK ? shown : 0), length};
}

// An error becomes the entry "<error>" and reading goes on, so a test can show that the lines
// after a bad one still arrive. The loop ends at end of file alone, which means a unit must move
// past a line it reports as bad.
std::vector<std::string> read_all(int64_t unit) {
  std::vector<std::string> lines;
  for (;;) {
    Got g = read(unit);
    if (g.status == HOST_READ_EOF) return lines;
    lines.push_back(g.status == HOST_READ_OK ? g.line : "<error>");
  }
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::load_case(testsupport::small_case({}, {}));
    // The old folder is noted before the move, because TearDown has to return there.
    old_ = std::filesystem::current_path();
    dir_ = testsupport::make_temp_dir("hostsim-files");
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    hostsim::load_case(testsupport::small_case({}, {}));  // abandons open writers
    // The process leaves the temporary folder before it is deleted; otherwise the next test would
    // start in a folder that no longer exists.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path old_;
  std::string dir_;
};

TEST_F(Files, CaseInsensitiveLookup) {
  write_file("Crude1.dat", "one\n");
  std::filesystem::create_directories("Data/Sub");
  write_file("Data/Sub/x.txt", "x\n");
  write_file("both.txt", "lower\n");
  // This needs a file system that tells case apart: both.txt and BOTH.TXT must be two files for
  // the exact match to mean anything.
  write_file("BOTH.TXT", "upper\n");
  write_file("Twin.txt", "a\n");
  write_file("TWIN.txt", "b\n");
  std::filesystem::create_directory("FOLDER.DAT");

  EXPECT_TRUE(exists("CRUDE1.DAT"));
  // Trailing blanks, as in a blank-padded name field, do not count as part of the name.
  EXPECT_TRUE(exists("crude1.dat   "));
  EXPECT_TRUE(exists("DATA/SUB/X.TXT")) << "every part of a path is looked up";
  EXPECT_FALSE(exists("twin.TXT")) << "two matches without regard to case: not found";
  EXPECT_FALSE(exists("FOLDER.DAT")) << "a folder is not a file";
  EXPECT_FALSE(exists("folder.dat"));
  EXPECT_FALSE(exists("   "));
  EXPECT_FALSE(exists("NOPE.DAT"));

  ASSERT_EQ(open_unit(50, "BOTH.TXT", "STATUS=OLD"), 0);
  EXPECT_EQ(read_all(50), std::vector<std::string>{"upper"}) << "the exact name is preferred";
  EXPECT_EQ(close_unit(50), 0);
  ASSERT_EQ(open_unit(50, "CRUDE1.DAT", "STATUS=OLD,READONLY"), 0);
  EXPECT_EQ(read_all(50), std::vector<std::string>{"one"});
  EXPECT_EQ(close_unit(50), 0);

  EXPECT_EQ(open_unit(51, "TWIN.txt", "STATUS=OLD"), 0) << "exact name";
  // Twin.txt and TWIN.txt both match without regard to case and neither matches exactly, so the
  // open fails as if there were no file.
  EXPECT_EQ(open_unit(52, "twin.txt", "STATUS=OLD"), ENOENT);
  // EXIST says no for a folder, but an open tells the two cases apart: EISDIR here, ENOENT for a
  // missing name. The option text is also taken in lower case.
  EXPECT_EQ(open_unit(52, "FOLDER.DAT", "status=old"), EISDIR);
  EXPECT_EQ(open_unit(52, "missing", "STATUS=OLD"), ENOENT);
}

// An inquiry's case-blind match serves the open after it without a second
// listing of the folder; whatever changed in between is seen all the same.
TEST_F(Files, AnInquirysMatchServesTheOpenAfterItOnly) {
  write_file("crude1.dat", "one\n");
  ASSERT_TRUE(exists("CRUDE1.DAT"));
  ASSERT_EQ(open_unit(50, "CRUDE1.DAT", "STATUS=OLD"), 0);
  EXPECT_EQ(read_all(50), std::vector<std::string>{"one"});
  EXPECT_EQ(close_unit(50), 0);

  // The match is gone: the open looks again.
  ASSERT_TRUE(exists("CRUDE1.DAT"));
  std::filesystem::rename("crude1.dat", "Crude1.Dat");
  ASSERT_EQ(open_unit(50, "CRUDE1.DAT", "STATUS=OLD"), 0);
  EXPECT_EQ(read_all(50), std::vector<std::string>{"one"});
  EXPECT_EQ(close_unit(50), 0);

  // A second match made after the inquiry: the open resolves the name as
  // the inquiry did, the lookup after it finds two matches.
  ASSERT_TRUE(exists("CRUDE1.DAT"));
  write_file("crude1.DAT", "two\n");
  ASSERT_EQ(open_unit(50, "CRUDE1.DAT", "STATUS=OLD"), 0);
  EXPECT_EQ(read_all(50), std::vector<std::string>{"one"});
  EXPECT_EQ(close_unit(50), 0);
  EXPECT_FALSE(exists("CRUDE1.DAT"));
  EXPECT_EQ(open_unit(50, "CRUDE1.DAT", "STATUS=OLD"), ENOENT);
  std::filesystem::remove("crude1.DAT");

  // The exact name, made after the inquiry, is still preferred.
  ASSERT_TRUE(exists("CRUDE1.DAT"));
  write_file("CRUDE1.DAT", "exact\n");
  ASSERT_EQ(open_unit(50, "CRUDE1.DAT", "STATUS=OLD"), 0);
  EXPECT_EQ(read_all(50), std::vector<std::string>{"exact"});
  EXPECT_EQ(close_unit(50), 0);
  std::filesystem::remove("CRUDE1.DAT");

  // The same relative name in another folder is another folder's lookup.
  ASSERT_TRUE(exists("CRUDE1.DAT"));
  std::filesystem::create_directory("other");
  write_file("other/crude1.dat", "a\n");
  write_file("other/CRUDE1.dat", "b\n");
  std::filesystem::current_path("other");
  EXPECT_EQ(open_unit(50, "CRUDE1.DAT", "STATUS=OLD"), ENOENT);
  std::filesystem::current_path("..");

  // A file the host writes in between: the open looks again.
  ASSERT_TRUE(exists("CRUDE1.DAT"));
  ASSERT_EQ(open_unit(51, "crude1.DAT", "STATUS=NEW"), 0);
  write(51, "three");
  EXPECT_EQ(close_unit(51), 0);
  EXPECT_EQ(open_unit(50, "CRUDE1.DAT", "STATUS=OLD"), ENOENT);
}

TEST_F(Files, LineEndsCrAndNul) {
  // The s suffix makes a std::string of the full literal; as a plain C string it would end at the
  // NUL. One CR before the line end is dropped, so "two\r\r\n" keeps its first CR, and the last
  // line loses its CR even without a newline.
  const std::string bytes = "plain\ncrlf\r\n\nkeep\rinside\ntwo\r\r\nnul\0here\nafter\r"s;
  write_file("in.txt", bytes);
  ASSERT_EQ(open_unit(60, "in.txt", "STATUS=OLD"), 0);
  EXPECT_EQ(read_all(60), (std::vector<std::string>{"plain", "crlf", "", "keep\rinside", "two\r",
                                                    "<error>", "after"}));
  EXPECT_EQ(read(60).status, HOST_READ_EOF) << "end of file stays end of file";
}

// A UTF-8 byte order mark opening a file is no text: the keyword reader
// and the assay readers, which read through these lines, see the first
// line without it. Anywhere else the bytes are the line's own.
TEST_F(Files, ByteOrderMarkAtTheStartIsNoText) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } rows[] = {
      {"\xEF\xBB\xBF**** PROPERTY (VPCT)\nx\n", {"**** PROPERTY (VPCT)", "x"}},
      {"\xEF\xBB\xBF\r\nTITLE = a\r\n", {"", "TITLE = a"}},
      {"\xEF\xBB\xBF", {}},
      {"a\n\xEF\xBB\xBF b\n", {"a", "\xEF\xBB\xBF b"}},
      {"\xEF\xBB\xBF\xEF\xBB\xBFz", {"\xEF\xBB\xBFz"}},
      {"\xEF\xBB", {"\xEF\xBB"}},
  };
  for (const auto& r : rows) {
    write_file("bom.txt", r.bytes);
    ASSERT_EQ(open_unit(62, "bom.txt", "STATUS=OLD"), 0);
    EXPECT_EQ(read_all(62), r.lines) << r.bytes;
    EXPECT_EQ(close_unit(62), 0);
  }
}

TEST_F(Files, LongLinesAcrossBufferAndShortCapacity) {
  // The line has 3,145,745 characters, to make it span more than one fill of a read buffer.
  std::string big(3 * 1024 * 1024 + 17, 'x');
  write_file("big.txt", "ab\n" + big + "\ntail");
  ASSERT_EQ(open_unit(61, "big.txt", "STATUS=OLD"), 0);
  // With capacity 1 the "b" is lost: the next read starts at the next line and does not return the
  // rest of this one.
  Got g = read(61, 1);
  EXPECT_EQ(g.status, HOST_READ_OK);
  EXPECT_EQ(g.line, "a");
  EXPECT_EQ(g.length, 2) << "length is the line's full length";
  g = read(61, 10);
  EXPECT_EQ(g.length, static_cast<int64_t>(big.size()));
  EXPECT_EQ(g.line, std::string(10, 'x'));
  EXPECT_EQ(read(61).line, "tail");
}

TEST_F(Files, WrittenFileAppearsOnlyWhenClosed) {
  write_file("newcrude.ebs", "old contents\n");
  // STATUS=NEW is accepted although the file exists; the old contents stay readable until the
  // close replaces them.
  ASSERT_EQ(open_unit(70, "newcrude.ebs", "status=new"), 0);
  write(70, "line 1");
  write(70, "");
  EXPECT_EQ(read_file("newcrude.ebs"), "old contents\n") << "nothing shows before the close";
  EXPECT_EQ(close_unit(70), 0);
  EXPECT_EQ(read_file("newcrude.ebs"), "line 1\n\n");
  // The folder held one file before, so one entry means the temporary was renamed and not copied
  // or left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1)
      << "no temporary left behind";
  struct stat st {};
  ASSERT_EQ(stat("newcrude.ebs", &st), 0);
  EXPECT_NE(st.st_mode & S_IRUSR, 0u);
}

TEST_F(Files, KilledWriterLeavesTheOldFile) {
  write_file("update_blend.rpt", "previous report\n");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit code, since a failed gtest check here would not reach the
  // parent.
  if (child == 0) {
    int64_t status = open_unit(71, "update_blend.rpt", "status=new");
    write(71, "half");
    // _exit runs no destructors or exit handlers, so nothing can finish the file on the way out.
    // Code 3 means the open failed, and then an unchanged report would prove nothing.
    _exit(status == 0 ? 0 : 3);  // dies without HOST_CLOSE
  }
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  EXPECT_EQ(read_file("update_blend.rpt"), "previous report\n");

  // Within the process: a writer never closed is not renamed either.
  ASSERT_EQ(open_unit(72, "update_blend.rpt", "status=new"), 0);
  write(72, "never closed");
  hostsim::load_case(testsupport::small_case({}, {}));
  EXPECT_EQ(read_file("update_blend.rpt"), "previous report\n");
}

// A writer puts its file in place (every output, the logs too): the new
// file where there was none, a file or a link (the link's target, and another name of
// the old file, untouched); a folder in the way
// or a failed rename keeps what was there, and no temporary is left.
TEST_F(Files, ReplacingLeavesTheNewFileOrTheOld) {
  using hostsim::detail::FileWriter;
  struct Case {
    std::string name;
    std::string before;  // "", "file", "link" or "folder"
    bool rename_fails;
    int error;  // commit's
  };
  const std::vector<Case> cases = {{"none", "", false, 0},
                                   {"file", "file", false, 0},
                                   {"link", "link", false, 0},
                                   {"hard link", "hard link", false, 0},
                                   {"folder", "folder", false, EISDIR},
                                   {"planted", "file", true, EROFS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directory("w");
    if (c.before == "file") write_file("w/out.log", "old\n");
    if (c.before == "link") {
      write_file("w/elsewhere", "linked\n");
      std::filesystem::create_symlink("elsewhere", "w/out.log");
    }
    if (c.before == "hard link") {
      write_file("w/elsewhere", "linked\n");
      std::filesystem::create_hard_link("w/elsewhere", "w/out.log");
    }
    if (c.before == "folder") std::filesystem::create_directory("w/out.log");
    hostsim::detail::plant_faults(
        c.rename_fails
            ? std::vector<hostsim::detail::PlantedFault>{{"out.log",
                                                          hostsim::detail::FileStep::rename, EROFS}}
            : std::vector<hostsim::detail::PlantedFault>{});
    FileWriter w;
    ASSERT_EQ(w.open("w/out.log"), 0);
    w.write_line("new");
    EXPECT_EQ(w.commit(), c.error);
    hostsim::detail::plant_faults({});
    if (c.before == "folder") {
      EXPECT_TRUE(std::filesystem::is_directory("w/out.log"));
    } else {
      EXPECT_FALSE(std::filesystem::is_symlink("w/out.log"));
      EXPECT_EQ(read_file("w/out.log"), c.error == 0 ? "new\n" : "old\n");
    }
    if (c.before == "link" || c.before == "hard link") {
      EXPECT_EQ(read_file("w/elsewhere"), "linked\n");
    }
    std::size_t left = 0;
    for (const auto& e : std::filesystem::directory_iterator("w"))
      left += e.path().filename().string().rfind(".out.log", 0) == 0;
    EXPECT_EQ(left, 0u) << "a temporary left behind";
    std::filesystem::remove_all("w");
  }
}

// A large old file (9 MB) is replaced as a small one is, and the file it
// leaves behind is held by nobody once its pages are given back.
TEST_F(Files, ALargeOldFileGoesWhollyAndIsClosedAfterwards) {
  using hostsim::detail::FileWriter;
  auto open_files = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  write_file("big.log", std::string(std::size_t{9} << 20, 'x'));
  const std::size_t before = open_files();
  FileWriter w;
  ASSERT_EQ(w.open("big.log"), 0);
  w.write_line("new");
  ASSERT_EQ(w.commit(), 0);
  EXPECT_EQ(read_file("big.log"), "new\n");
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_NE(e.path().filename().string().rfind(".big.log", 0), 0u) << e.path();
  hostsim::detail::settle_removed_files();
  EXPECT_EQ(open_files(), before);
}

TEST_F(Files, NewFileKeepsItsNameAsWritten) {
  std::filesystem::create_directory("Out");
  // The folder is matched without regard to case, so OUT finds Out, while the new file's own name
  // keeps its letters.
  ASSERT_EQ(open_unit(73, "OUT/Report.TXT", "STATUS=NEW"), 0);
  write(73, "r");
  EXPECT_EQ(close_unit(73), 0);
  EXPECT_EQ(read_file("Out/Report.TXT"), "r\n");
  EXPECT_EQ(open_unit(74, "nofolder/x.txt", "status=new"), ENOENT);
  EXPECT_EQ(open_unit(74, "x.txt", "STATUS=SCRATCH"), EINVAL);
}

TEST_F(Files, UnitsWithoutAFile) {
  write(55, "dropped");
  EXPECT_EQ(read(55).status, HOST_READ_EOF);
  EXPECT_EQ(close_unit(55), 0);
  write(6, "to unit 6");
  write(HOST_STDOUT_UNIT, "to stdout");
  write(95, "to 95");
  write(7, "to the listing");
  EXPECT_EQ(hostsim::captured(hostsim::Channel::unit6), "to unit 6\n");
  EXPECT_EQ(hostsim::captured(hostsim::Channel::stdout_), "to stdout\n");
  EXPECT_EQ(hostsim::captured(hostsim::Channel::unit95), "to 95\n");
  EXPECT_EQ(hostsim::captured(hostsim::Channel::listing), "to the listing\n");
  EXPECT_NE(open_unit(6, "x.txt", "status=new"), 0) << "a host channel cannot take a file";
  EXPECT_FALSE(testsupport::file_exists("x.txt"));
}

TEST(Units, LunHandsOutFreeNumbersAvoidingTheChannels) {
  hostsim::CaseModel m = testsupport::small_case({}, {});
  m.history_unit = 51;
  hostsim::load_case(m);
  auto get = [] {
    int64_t u = 0;
    HOST_LUN("G", 1, &u);
    return u;
  };
  EXPECT_EQ(get(), 50);
  EXPECT_EQ(get(), 52) << "51 is the history unit";
  int64_t u = 50;
  HOST_LUN("F", 1, &u);
  EXPECT_EQ(u, 50) << "F leaves the number as it is";
  EXPECT_EQ(get(), 50) << "a freed number is handed out again";
  // Units 50 and 52 are taken and 51 is the history unit, so 42 calls use up 53 to 94. The next
  // would be 95, which is a host channel, and 96 comes out.
  for (int i = 0; i < 42; ++i) get();
  EXPECT_EQ(get(), 96) << "95 is skipped";
  EXPECT_EQ(HOST_INT("OUT", 3), 6);
}

TEST_F(Files, ANumberGivenBackButStillConnectedIsNotHandedOut) {
  int64_t u = 0;
  HOST_LUN("G", 1, &u);
  HOST_LUN("F", 1, &u);  // the caller goes on using it, as the module does
  ASSERT_EQ(open_unit(u, "a.txt", "status=new"), 0);
  int64_t v = 0;
  // The number was given back and would be next in line, but a file is connected to it. Handing it
  // out would put two users on one unit.
  HOST_LUN("g", 1, &v);
  EXPECT_NE(v, u);
  write(u, "still mine");
  EXPECT_EQ(close_unit(u), 0);
  EXPECT_EQ(read_file("a.txt"), "still mine\n");
}

}  // namespace
