// What both assay readers do before reading: the status and the block for a
// missing file.
#include <gtest/gtest.h>

#include <string>

#include "reader_fixture.h"

namespace rtx::testing_assay {
namespace {

using hostsim::Channel;

class ReaderOpeningTest : public AssayReaderTest,
                          public ::testing::WithParamInterface<AssayStatus (*)(AssayReadArgs&)> {};

TEST_P(ReaderOpeningTest, MissingFileWritesBlockOnBothUnits) {
  file_ = "MISSING.DAT";
  read_existing(GetParam());
  const std::string stars = "  " + std::string(35, '*') + "\n";
  const std::string block = stars + "  RTX_ASSAYRTI:  Assay file not found\n\n     >>>MISSING.DAT" +
                            std::string(29, ' ') + "<<<\n" + stars + "\n";
  EXPECT_EQ(status_, AssayStatus::failed);
  EXPECT_EQ(channel(Channel::unit6), block);
  EXPECT_EQ(channel(Channel::listing), block);
  EXPECT_EQ(channel(Channel::stdout_), "");
}

TEST_P(ReaderOpeningTest, ExistingFileSetsStatusToZero) {
  status_ = AssayStatus::failed;
  read(GetParam(), "");
  EXPECT_EQ(status_, AssayStatus::read);
  EXPECT_EQ(channel(Channel::unit6), "");
  // The reader's unit was closed and given back: the same file reads again.
  EXPECT_EQ(hostsim::connected_units(), 0);
  read(GetParam(), "nothing\n");
  EXPECT_EQ(status_, AssayStatus::read);
  EXPECT_EQ(hostsim::host_messages(), "");
}

TEST_P(ReaderOpeningTest, BlankFileNameIsMissing) {
  file_ = "";
  read_existing(GetParam());
  EXPECT_EQ(status_, AssayStatus::failed);
}

INSTANTIATE_TEST_SUITE_P(BothReaders, ReaderOpeningTest,
                         ::testing::Values(&RTX_ASSAYSEC, &RTX_ASSAYTBL));

}  // namespace
}  // namespace rtx::testing_assay
