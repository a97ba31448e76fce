// The definition file of a kept query: the number reader, the reader's refusals of damaged
// lines, the lines written for a query (values kept as typed, the empty line of a query without
// criteria) and the definition name's extension.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxquery/qrun.h"
#include "qxquery/qsubs.h"

namespace qx {
namespace {

TEST(DefinitionNumber, ReadsUpToTheNextBar) {
  struct Case {
    const char* line;
    size_t pos;
    bool ok;
    uint32_t value;
    size_t after;
  };
  const Case cases[] = {
      {"|12|", 0, true, 12, 3},
      {"|1|22|", 2, true, 22, 5},
      {"|7", 0, true, 7, 2},                // the end of the line closes a number too
      {"|4294967295|", 0, true, 4294967295u, 11},
      {"|4294967296|", 0, false, 0, 0},     // beyond 32 bits
      {"||", 0, false, 0, 0},               // no digit
      {"|1a|", 0, false, 0, 0},
      {"| 1|", 0, false, 0, 0},
      {"|-1|", 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    size_t pos = c.pos;
    uint32_t v = 0;
    EXPECT_EQ(ReadDefinitionNumber(c.line, &pos, &v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
      EXPECT_EQ(pos, c.after);
    }
  }
}

const std::vector<std::string> kGood = {
    "|2|", "|1|", "|2|3|1|", "  SMITH", "|1|4|5|", "", "",
    "|2|1|8|0|1|0|", "|1|2|10|0|0|1|", "", "Orders", "|80|"};

TEST(QueryDefinition, ReadsAndWritesTheSameLines) {
  QUERY_DEFINITION_T d;
  ASSERT_TRUE(ParseQueryDefinition(kGood, &d));
  EXPECT_EQ(d.main_file, 2);
  EXPECT_EQ(d.index, 1);
  ASSERT_EQ(d.criteria.size(), 2u);
  EXPECT_EQ(d.criteria[0].value, "  SMITH");  // leading blanks kept
  EXPECT_EQ(d.criteria[1].mode_number, 5);
  EXPECT_EQ(d.criteria[1].value, "");        // an empty value is a value line
  ASSERT_EQ(d.print.size(), 2u);
  EXPECT_EQ(d.print[0].new_line, 1);
  EXPECT_EQ(d.print[1].total, 1);
  EXPECT_EQ(d.title, "Orders");
  EXPECT_EQ(d.line_width, 80);
  EXPECT_EQ(FormatQueryDefinition(d), kGood);

  QUERY_DEFINITION_T bare;
  bare.main_file = 1;
  bare.line_width = 80;
  EXPECT_EQ(FormatQueryDefinition(bare),
            (std::vector<std::string>{"|1|", "|0|", "", "", "", "|80|"}));
}

TEST(QueryDefinition, RefusesDamagedLines) {
  struct Case {
    size_t line;
    const char* text;  // replaces that line; null: the file ends before it
  };
  const Case cases[] = {
      {0, "|0|"},      {0, "|256|"},     {0, "2"},          {0, "|2"},
      {0, "|2|3|"},    {0, "|2| "},      {0, " |2|"},       {1, "|17|"},
      {1, "|99999999999|"},              {2, "|0|3|1|"},    {2, "|2|3|8|"},
      {2, "|2|256|1|"},                  {2, "|2|3|"},      {7, "|2|1|0|0|1|0|"},
      {7, "|2|1|32768|0|1|0|"},          {7, "|2|1|8|0|2|0|"}, {7, "|2|1|8|0|0|2|"},
      {7, "|2|1|8|0|0|"},                {11, "|0|"},       {11, "|32767|"},
      {11, "|x|"},     {11, nullptr},    {10, nullptr},     {3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ": " + (c.text ? c.text : "(end)"));
    std::vector<std::string> lines = kGood;
    if (c.text) lines[c.line] = c.text;
    else lines.resize(c.line);
    QUERY_DEFINITION_T d;
    EXPECT_FALSE(ParseQueryDefinition(lines, &d));
  }
}

TEST(QueryDefinition, NameTakesTheDefinitionExtension) {
  query_ui = QUERY_UI_T{};
  query_ui.ui_text = [](int n) -> const char* { return n == 66 ? ".QDF" : nullptr; };
  const std::pair<const char*, const char*> cases[] = {
      {"sales", "sales.QDF"},
      {"sales.any", "sales.QDF"},
      {"sales.a.b", "sales.QDF"},
      {"dir.x/sales", "dir.x/sales.QDF"},  // directories stay as given
      {"C:\\dir.x\\q.txt", "C:\\dir.x\\q.QDF"},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(DefinitionFileName(given), expected);
  query_ui = QUERY_UI_T{};
}

}  // namespace
}  // namespace qx
