// morivane-tool transition: one step over the screen from BMP files, written as PAM; bad input refused cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/bmp_bytes.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// 24-bit 800x600 BMP whose pixel (x, y) is colour(x, y) as 0xRRGGBB.
std::vector<uint8_t> ScreenBmp(const std::function<uint32_t(int, int)>& colour) {
  return bmptest::MakeBmp24(800, 600, colour);
}

uint32_t OldColour(int x, int y) { return 0x100000u | uint32_t(x & 0xFF) << 8 | uint32_t(y & 0xFF); }
uint32_t NewColour(int x, int y) { return 0xF00000u | uint32_t(x & 0xFF) << 8 | uint32_t(y & 0xFF); }

struct ToolRun {
  testsupport::TempTree tree;
  std::string pam;  // the output of the last run
  ToolRun() {
    tree.Write("old.bmp", ScreenBmp(OldColour));
    tree.Write("new.bmp", ScreenBmp(NewColour));
    tree.Write("mask.bmp", ScreenBmp([](int x, int) { return x < 400 ? 0xFFFFFFu : 0u; }));
  }
  int Run(const std::string& args) {
    const std::string cmd = "cd '" + tree.Root().string() + "' && '" + MV_TOOL_PATH + "' transition " + args +
                            " 2>err.txt; echo $? >code.txt";
    std::system(cmd.c_str());
    pam = tree.Read("out.pam");
    return std::atoi(tree.Read("code.txt").c_str());
  }
  // The PAM's pixel (x, y) as 0xRRGGBB, after checking the header.
  uint32_t Pixel(int x, int y) {
    const std::string header = "P7\nWIDTH 800\nHEIGHT 600\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    EXPECT_EQ(pam.size(), header.size() + 800 * 600 * 4);
    EXPECT_EQ(pam.substr(0, header.size()), header);
    const size_t at = header.size() + (size_t(y) * 800 + x) * 4;
    if (at + 4 > pam.size()) return 0xFFFFFFFFu;
    EXPECT_EQ(uint8_t(pam[at + 3]), 0) << "alpha";
    return uint32_t(uint8_t(pam[at])) << 16 | uint32_t(uint8_t(pam[at + 1])) << 8 | uint8_t(pam[at + 2]);
  }
};

TEST(TransitionTool, DrawsOneStepOverTheOldPicture) {
  ToolRun t;
  ASSERT_EQ(t.Run("9 128 old.bmp new.bmp out.pam"), 0) << t.tree.Read("err.txt");
  for (int x : {0, 199, 200, 599, 600, 799}) {
    const bool fresh = x >= 200 && x < 600;
    EXPECT_EQ(t.Pixel(x, 37), fresh ? NewColour(x, 37) : OldColour(x, 37)) << x;
  }
}

TEST(TransitionTool, MaskWipeReadsTheMaskFile) {
  ToolRun t;
  ASSERT_EQ(t.Run("45 255 old.bmp new.bmp out.pam --mask mask.bmp"), 0) << t.tree.Read("err.txt");
  // Left half white: weight 255; right half black: weight 248.
  auto mix = [](uint32_t o, uint32_t n, int w) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
      const int oc = int(o >> s & 0xFF), nc = int(n >> s & 0xFF);
      out |= uint32_t(oc + (((nc - oc) * w) >> 8)) << s;
    }
    return out;
  };
  EXPECT_EQ(t.Pixel(10, 20), mix(OldColour(10, 20), NewColour(10, 20), 255));
  EXPECT_EQ(t.Pixel(700, 20), mix(OldColour(700, 20), NewColour(700, 20), 248));
  // Without the mask the wipe draws nothing.
  ASSERT_EQ(t.Run("45 255 old.bmp new.bmp out.pam"), 0);
  EXPECT_EQ(t.Pixel(10, 20), OldColour(10, 20));
}

TEST(TransitionTool, RefusesBadArgumentsAndFilesWithoutWriting) {
  ToolRun t;
  t.tree.Write("junk.bmp", std::string("not a picture"));
  struct Case {
    const char* args;
    int code;
  };
  for (Case c : {Case{"9 x old.bmp new.bmp out.pam", 2}, Case{"nine 1 old.bmp new.bmp out.pam", 2},
                 Case{"9 1 old.bmp new.bmp", 2}, Case{"9 1 missing.bmp new.bmp out.pam", 1},
                 Case{"9 1 old.bmp junk.bmp out.pam", 1}, Case{"45 1 old.bmp new.bmp out.pam --mask junk.bmp", 1}}) {
    EXPECT_EQ(t.Run(c.args), c.code) << c.args;
    EXPECT_FALSE(t.tree.Exists("out.pam")) << c.args;
    EXPECT_FALSE(t.tree.Read("err.txt").empty()) << c.args;
  }
  // A code outside 0-79 is noted and draws nothing: the old picture is written.
  EXPECT_EQ(t.Run("99 128 old.bmp new.bmp out.pam"), 0);
  EXPECT_EQ(t.Pixel(300, 300), OldColour(300, 300));
}

}  // namespace
