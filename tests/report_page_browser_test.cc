// The HTML page of compare in a real browser: a headless chromium reads the page that the built
// vldstr writes for the shipped example against a damaged copy of its German translation. The
// page renders (its DOM holds the counts), logs nothing to the console (the page holds no
// script, and chromium's console log stays empty), and its screenshot is a PNG of the window's
// size that is not blank and shows the errors in red. Skipped where no chromium is
// installed; VLDSTR_CHROMIUM names another browser binary.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef VLDSTR_HAVE_ZLIB
#include <zlib.h>
#endif

#include "run_program.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_all(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The browser to run: VLDSTR_CHROMIUM, or chromium (or chromium-browser) on the PATH; "" when
// there is none.
std::string find_chromium() {
  if (const char* named = std::getenv("VLDSTR_CHROMIUM")) return named;
#ifdef _WIN32
  return "";
#else
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
      std::error_code error;
      if (fs::is_regular_file(candidate, error)) return candidate.string();
    }
  }
  return "";
#endif
}

// The German example with faults a translator makes: every seventh string loses its first
// accelerator, every eleventh its first newline, string 300 is dropped and a string of its own
// stands at 700, so that the strings between fit the reference only shifted.
std::string damaged_translation(const std::string& source) {
  std::vector<std::string> lines;
  std::stringstream in(source);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);  // each keeps its CR
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i % 7 == 3) {
      const size_t mark = lines[i].find('&');
      if (mark != std::string::npos && lines[i].compare(mark, 2, "&&") != 0)
        lines[i].erase(mark, 1);
    } else if (i % 11 == 5) {
      const size_t newline = lines[i].find("\\n");
      if (newline != std::string::npos) lines[i].replace(newline, 2, " ");
    }
  }
  lines.insert(lines.begin() + 700, "Ein Text ohne Partner\r");
  lines.erase(lines.begin() + 300);
  std::string damaged;
  for (const std::string& kept : lines) damaged += kept + "\n";
  return damaged;
}

uint32_t big_endian(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// What the test reads of a PNG: its size and, where zlib is at hand, its pixels as RGB.
struct Picture {
  bool is_png = false;
  uint32_t width = 0;
  uint32_t height = 0;
  bool decoded = false;
  std::vector<uint8_t> rgb;
};

#ifdef VLDSTR_HAVE_ZLIB
// Undoes the PNG filters of 8-bit RGB or RGBA scanlines into `picture`'s RGB pixels.
bool unfilter(const std::vector<uint8_t>& data, size_t channels, Picture* picture) {
  const size_t stride = picture->width * channels;
  if (data.size() != (stride + 1) * picture->height) return false;
  std::vector<uint8_t> previous(stride, 0);
  std::vector<uint8_t> row(stride);
  for (uint32_t y = 0; y < picture->height; ++y) {
    const uint8_t filter = data[y * (stride + 1)];
    const uint8_t* in = &data[y * (stride + 1) + 1];
    for (size_t x = 0; x < stride; ++x) {
      const int a = x >= channels ? row[x - channels] : 0;
      const int b = previous[x];
      const int c = x >= channels ? previous[x - channels] : 0;
      int predicted = 0;
      switch (filter) {
        case 0:
          predicted = 0;
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4: {
          const int p = a + b - c;
          const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
          break;
        }
        default:
          return false;
      }
      row[x] = static_cast<uint8_t>(in[x] + predicted);
    }
    for (uint32_t x = 0; x < picture->width; ++x) {
      for (size_t k = 0; k < 3; ++k) picture->rgb.push_back(row[x * channels + k]);
    }
    previous = row;
  }
  return true;
}
#endif

Picture read_png(const std::string& bytes) {
  Picture picture;
  if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    return picture;
  }
  picture.is_png = true;
  picture.width = big_endian(bytes, 16);
  picture.height = big_endian(bytes, 20);
#ifdef VLDSTR_HAVE_ZLIB
  const uint8_t depth = static_cast<uint8_t>(bytes[24]);
  const uint8_t colour = static_cast<uint8_t>(bytes[25]);
  const uint8_t interlace = static_cast<uint8_t>(bytes[28]);
  if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0) return picture;
  std::string compressed;
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = big_endian(bytes, at);
    if (at + 12 + length > bytes.size()) return picture;
    if (bytes.compare(at + 4, 4, "IDAT") == 0) compressed.append(bytes, at + 8, length);
    at += 12 + length;
  }
  const size_t channels = colour == 6 ? 4 : 3;
  std::vector<uint8_t> data((picture.width * channels + 1) * picture.height);
  uLongf size = data.size();
  if (uncompress(data.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()),
                 compressed.size()) != Z_OK ||
      size != data.size()) {
    return picture;
  }
  picture.decoded = unfilter(data, channels, &picture);
#endif
  return picture;
}

TEST(ReportPageInBrowser, ThePageRendersWithoutConsoleMessagesAndShowsItsCounts) {
  const std::string chromium = find_chromium();
  if (chromium.empty()) {
    GTEST_SKIP() << "no chromium on the PATH (Debian: apt-get install chromium; or set "
                    "VLDSTR_CHROMIUM)";
  }
  ScratchDir scratch;
  write_all(scratch.path("de.STR"), damaged_translation(read_all(VLDSTRC_EXAMPLE_DE)));
  RunOptions compare;
  compare.program = VLDSTR_PROGRAM;
  compare.args = {"compare", "--format", "html", VLDSTRC_EXAMPLE, "de.STR"};
  compare.stdout_path = scratch.path("report.html");
  const RunResult report = run_program(scratch.dir(), compare);
  ASSERT_EQ(report.exit_status, 1) << report.err;
  const std::string page = read_all(scratch.path("report.html"));
  ASSERT_NE(page.find("</html>"), std::string::npos);
  // Nothing on the page can log to the console or reach a network.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<link"), std::string::npos);
  EXPECT_EQ(page.find("src="), std::string::npos);

  // chromium runs as root in CI, which its sandbox refuses; a profile of its own in the
  // scratch directory keeps it from the user's.
  const std::string url = "file://" + fs::absolute(scratch.path("report.html")).string();
  const std::vector<std::string> common = {"--headless",
                                           "--no-sandbox",
                                           "--disable-gpu",
                                           "--hide-scrollbars",
                                           "--no-first-run",
                                           "--user-data-dir=" + scratch.path("profile"),
                                           "--enable-logging=stderr",
                                           "--v=0"};
  RunOptions dump;
  dump.program = chromium;
  dump.args = common;
  dump.args.push_back("--dump-dom");
  dump.args.push_back(url);
  const RunResult dom = run_program(scratch.dir(), dump);
  ASSERT_EQ(dom.exit_status, 0) << dom.err;
  // The DOM as chromium built it holds the summary and the counts of the lost accelerators,
  // in the order the page gives them.
  const size_t summary = dom.out.find("de.STR: 991 strings compared");
  const size_t counts = dom.out.find("Findings by check");
  const size_t accelerator = dom.out.find("href=\"#error-accelerator\"");
  EXPECT_NE(summary, std::string::npos) << dom.out.substr(0, 2000);
  EXPECT_NE(counts, std::string::npos);
  EXPECT_NE(accelerator, std::string::npos);
  EXPECT_LT(summary, counts);
  EXPECT_NE(dom.out.find("a run that fits the reference only shifted"), std::string::npos);
  // chromium logs each console message of a page as a line "...:CONSOLE(LINE)] ...".
  EXPECT_EQ(dom.err.find("CONSOLE"), std::string::npos) << dom.err;

  RunOptions shot;
  shot.program = chromium;
  shot.args = common;
  shot.args.push_back("--window-size=1000,700");
  shot.args.push_back("--screenshot=" + scratch.path("report.png"));
  shot.args.push_back(url);
  const RunResult screenshot = run_program(scratch.dir(), shot);
  ASSERT_EQ(screenshot.exit_status, 0) << screenshot.err;
  EXPECT_EQ(screenshot.err.find("CONSOLE"), std::string::npos) << screenshot.err;
  const Picture picture = read_png(read_all(scratch.path("report.png")));
  ASSERT_TRUE(picture.is_png);
  EXPECT_EQ(picture.width, 1000u);
  EXPECT_EQ(picture.height, 700u);
  if (!picture.decoded) {
    std::printf("the screenshot's pixels are not checked: this build has no zlib\n");
    return;
  }
  // Not blank: a good share of the pixels are not the white of the page; and the errors show
  // in their red: their counts (#b00020, smoothed at the edges of the digits) and their bars on
  // the strip.
  size_t inked = 0;
  size_t red = 0;
  for (size_t at = 0; at + 2 < picture.rgb.size(); at += 3) {
    const int r = picture.rgb[at], g = picture.rgb[at + 1], b = picture.rgb[at + 2];
    if (r < 200 || g < 200 || b < 200) ++inked;
    if (r > 140 && g < 60 && b < 80) ++red;
  }
  const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
  EXPECT_GT(inked, pixels / 50) << "the screenshot is blank";
  EXPECT_GT(red, 200u) << "no error counts in red on the screenshot";
}

}  // namespace
