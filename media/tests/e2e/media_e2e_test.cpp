// orvelle-media.exe itself, under Wine: the session manager cannot be
// activated there, so the client sees the start-up failure line.

#include "tools/e2e/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>

namespace orvelle::e2e {
namespace {

// It imports only what Windows itself provides: API sets, which the loader
// resolves, and DLLs that Wine keeps in its system folder; none of the
// compiler's runtime DLLs need be beside it.
TEST(MediaExe, StandsAlone) {
  Outcome o = run_process({ORVELLE_MINGW_OBJDUMP, "-p", ORVELLE_MEDIA_EXE}, "");
  ASSERT_EQ(o.exit_code, 0) << o.err;
  const char* prefix = std::getenv("WINEPREFIX");
  const auto system = std::filesystem::path(prefix ? prefix : ORVELLE_WINEPREFIX) / "drive_c" / "windows" / "system32";
  static const std::regex import(R"(\n\s*DLL Name: (\S+))");
  int imports = 0;
  for (std::sregex_iterator i(o.out.begin(), o.out.end(), import), end; i != end; ++i, ++imports) {
    std::string dll = (*i)[1];
    std::ranges::transform(dll, dll.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_TRUE(dll.starts_with("api-ms-win-") || std::filesystem::exists(system / dll)) << dll;
  }
  EXPECT_GT(imports, 0) << o.out;
}

// Exactly one error line, LF only, the code in lower-case hexadecimal, and
// exit code 1; unknown arguments are named on standard error and change
// nothing else, whatever the input says.
TEST(MediaExe, WithoutSessionManagerOneErrorLine) {
  // Wine has no session manager class and no text for its code: the code
  // stands alone, in the parentheses a client recognises it by.
  const std::string error_line = "{\"msg\":\"(0x80040154)\",\"type\":\"error\"}\n";
  struct Case {
    std::vector<std::string> args;
    std::string input, err;
  } cases[] = {
      {{}, "", ""},
      {{"--art", "64", "--source", "Spotify", "--prefer", "music", "--app", "chrome"},
       "{\"cmd\":\"play\"}\n", ""},
      {{"--APP", "x", "--art"}, "", "unknown argument --APP\nunknown argument x\n"},
      {{"--source", "--app", "extra"}, "", "unknown argument extra\n"},
  };
  for (const Case& c : cases) {
    Outcome o = run_windows(ORVELLE_MEDIA_EXE, c.args, c.input);
    EXPECT_EQ(o.exit_code, 1) << testing::PrintToString(c.args);
    EXPECT_EQ(o.out, error_line);
    EXPECT_EQ(o.err, c.err) << testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace orvelle::e2e
