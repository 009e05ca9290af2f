// PluginInfo.json as the host reads it: each key of the kind the host reads it as, or no load.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "standin/plugins.h"

namespace standin::testing {
namespace {

namespace fs = std::filesystem;

struct InfoCase {
  const char* name;
  const char* text;
  const char* refusal;  // null: read, as `shown`
  const char* shown;    // full name, version and description, as the host's log line has them
};
void PrintTo(const InfoCase& c, std::ostream* out) { *out << c.name; }

class PluginInfoTest : public ::testing::TestWithParam<InfoCase> {
 protected:
  void SetUp() override {
    // A folder of its own: the same case may run in another process at the same time.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    folder_ = fs::temp_directory_path() /
              ("mendwell-plugin-info-" + std::string(GetParam().name) + "-" + std::to_string(now));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST_P(PluginInfoTest, EachKeyIsOfTheKindTheHostReadsItAs) {
  const InfoCase& c = GetParam();
  if (c.text != nullptr) std::ofstream(folder_ / "PluginInfo.json") << c.text;
  if (c.refusal != nullptr) {
    try {
      ReadPluginInfo(folder_, "Mendwell");
      FAIL() << "read";
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()), c.refusal);
    }
    return;
  }
  const PluginInfo info = ReadPluginInfo(folder_, "Mendwell");
  EXPECT_EQ(info.full_name + " V" + info.version + " (" + info.description + ")", c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PluginInfoTest,
    ::testing::Values(
        InfoCase{"NoFile", nullptr, nullptr, "Mendwell V1 (No description)"},
        InfoCase{"Empty", "{}", nullptr, "Mendwell V1 (No description)"},
        InfoCase{"Whole",
                 R"({"FullName": "Mend Well", "Description": "Repairs", "Version": 1.0,
                     "MinApiVersion": 3.0, "Dependencies": []})",
                 nullptr, "Mend Well V1 (Repairs)"},
        // The host writes it as a stream writes a number.
        InfoCase{"VersionAsAFloat", R"({"Version": 2.125})", nullptr,
                 "Mendwell V2.125 (No description)"},
        InfoCase{"EmptyFullName", R"({"FullName": ""})", nullptr, "Mendwell V1 (No description)"},
        InfoCase{"VersionAsText", R"({"Version": "1.0"})",
                 "\"Version\" must be a number, such as 1.0", nullptr},
        InfoCase{"MinApiVersionAsText", R"({"MinApiVersion": "3.0"})",
                 "\"MinApiVersion\" must be a number, such as 3.0", nullptr},
        InfoCase{"FullNameAsNumber", R"({"FullName": 7})",
                 "\"FullName\" must be a text, not number", nullptr},
        InfoCase{"DescriptionNull", R"({"Description": null})",
                 "\"Description\" must be a text, not null", nullptr},
        InfoCase{"DependencyNotAName", R"({"Dependencies": [1]})",
                 "\"Dependencies\" must be a list of names", nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace standin::testing
