// The unit guards: a number and a file go back to the host on every way
// out of their scope; a file being written is left to the host to abandon
// when the scope ends by an exception.
#include "host/unit_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "hostsim.h"
#include "test_support.h"

namespace {

using rtx::Int;
using rtx::host::ConnectedFile;
using rtx::host::UnitNumber;

class UnitGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::load_case(testsupport::small_case({}, {}));
    ASSERT_FALSE(dir_.path().empty());
    testsupport::write_file(dir_.path() + "/in.txt", "line\n");
  }
  testsupport::TempDir dir_{"unit-guard"};
};

TEST_F(UnitGuard, NumberAndInputFileGoBackEvenWhenAnExceptionLeavesTheScope) {
  Int taken = 0;
  EXPECT_THROW(
      {
        const UnitNumber unit;
        taken = unit.number();
        const ConnectedFile file(unit.number(), dir_.path() + "/in.txt", "STATUS=OLD,READONLY",
                                 ConnectedFile::Kind::input);
        ASSERT_EQ(file.status(), 0);
        EXPECT_EQ(hostsim::connected_units(), 1);
        throw std::runtime_error("a failure in the middle of a read");
      },
      std::runtime_error);
  EXPECT_EQ(hostsim::connected_units(), 0);
  // The number is free again: the host hands it out next.
  EXPECT_EQ(UnitNumber().number(), taken);
}

TEST_F(UnitGuard, OutputFileIsPutInPlaceByItsCloseOnlyNeverByAnException) {
  const std::string out = dir_.path() + "/out.txt";
  {
    UnitNumber unit;
    ConnectedFile file(unit.number(), out, "status=new", ConnectedFile::Kind::output);
    rtx::host::write_line(unit.number(), "whole");
    EXPECT_EQ(file.close(" "), 0);
  }
  EXPECT_EQ(testsupport::read_file(out), "whole\n");
  EXPECT_THROW(
      {
        const UnitNumber unit;
        const ConnectedFile file(unit.number(), out, "status=new", ConnectedFile::Kind::output);
        rtx::host::write_line(unit.number(), "half");
        throw std::runtime_error("a failure in the middle of a write");
      },
      std::runtime_error);
  // Still connected, so the host abandons it when it forgets its units;
  // the whole file stays.
  EXPECT_EQ(hostsim::connected_units(), 1);
  hostsim::load_case(testsupport::small_case({}, {}));
  EXPECT_EQ(hostsim::connected_units(), 0);
  EXPECT_EQ(testsupport::read_file(out), "whole\n");
}

}  // namespace
