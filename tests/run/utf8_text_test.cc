// The one rule for names in JSON and HTML: each byte that is not part of
// a well-formed UTF-8 sequence becomes U+FFFD, the rest stays.
#include "utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(ValidUtf8, EachByteOutsideAWellFormedSequenceBecomesOneReplacement) {
  const struct {
    const char* name;
    std::string in, out;
  } rows[] = {
      {"ASCII and controls stay", std::string("Arab Light\t\n\0x", 14),
       std::string("Arab Light\t\n\0x", 14)},
      {"well-formed sequences stay", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9B\xA2",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9B\xA2"},
      {"a Latin-1 byte", "May\xE1", "May" + R},
      {"two Latin-1 bytes", "\xC8\xE9", R + R},
      {"a sequence cut short, then ASCII",
       "\xE2\x82"
       "A",
       R + R + "A"},
      {"a sequence cut short at the end", "x\xF0\x9F\x9B", "x" + R + R + R},
      {"a lone continuation byte", "\x80", R},
      {"an overlong form", "\xC0\xAF", R + R},
      {"an overlong three-byte form", "\xE0\x80\xAF", R + R + R},
      {"a surrogate", "\xED\xA0\x80", R + R + R},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"bytes never in UTF-8", "\xF5\xFE\xFF", R + R + R},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(hostsim::valid_utf8(row.in), row.out) << row.name;
    EXPECT_EQ(hostsim::valid_utf8(row.out), row.out) << row.name << ": twice";
  }
}

TEST(ValidUtf8, JsonTextsNeverThrowAndCarryTheReplacements) {
  EXPECT_EQ(hostsim::json_string("May\xE1 \"1\""), "\"May" + R + " \\\"1\\\"\"");
  nlohmann::ordered_json doc = {{"caf\xE9",
                                 {"PC10\xE9"
                                  "F",
                                  1.5, nullptr}},
                                {"ok", "x"}};
  EXPECT_THROW((void)doc.dump(), nlohmann::json::type_error);
  EXPECT_EQ(hostsim::valid_utf8_document(doc).dump(),
            "{\"caf" + R + "\":[\"PC10" + R + "F\",1.5,null],\"ok\":\"x\"}");
}

}  // namespace
