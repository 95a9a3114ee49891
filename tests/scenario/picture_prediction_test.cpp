// Reading ahead of the program counter: which pictures the commands ahead load, along which ways, and that what the
// pool decodes for a way never taken shows nothing.
#include "scenario/picture_prediction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/picture_cache.h"
#include "engine/resource/resource_paths.h"
#include "platform/headless/headless_host.h"
#include "support/bmp_bytes.h"
#include "support/quiet_host.h"
#include "support/script_text.h"
#include "support/temp_tree.h"

namespace {

class PicturePrediction : public ::testing::Test {
 protected:
  void SetUp() override { host = testsupport::InstallQuietHost(tree.Root()); }
  void TearDown() override {
    PictureCache::Shared().Clear();
    ResourceDirectories::ClearAll();
  }

  // The files ahead of the script's start, each as its folder and name ("bmp\a.bmp").
  std::vector<std::string> Ahead(const std::string& text, int maxCommands = kCommandsAhead) {
    const std::vector<uint8_t> script = testsupport::AssembleScript(text);
    std::vector<std::string> out;
    const std::string root = CurrentDirectory() + "\\";
    for (std::string file : PicturesAhead(script, 0, maxCommands)) {
      if (file.starts_with(root)) file.erase(0, root.size());
      out.push_back(file);
    }
    return out;
  }

  testsupport::TempTree tree;
  std::unique_ptr<plat::HeadlessHost> host;
};

std::string Background(const std::string& name) { return "LoadBackground picture=1 name=\"" + name + "\"\n"; }

TEST_F(PicturePrediction, EveryWayAheadIsReadNearestFirst) {
  std::string seventy;
  for (int i = 0; i < 70; ++i) seventy += Background("n" + std::to_string(i) + ".bmp");
  std::vector<std::string> sixtyFour;
  for (int i = 0; i < 64; ++i) sixtyFour.push_back("bmp\\n" + std::to_string(i) + ".bmp");

  const struct {
    const char* what;
    std::string script;
    std::vector<std::string> files;
  } cases[] = {
      {"straight on, to the end of the script",
       Background("a.bmp") +
           "LoadCharacter slot=2 name=\"hero.bmp\"\nLoadOverlay layer=0 name=\"o.bmp\"\n"
           "LoadDayBackground picture=1 name=\"d.bmp\"\nEndScript\n" +
           Background("never.bmp"),
       {"bmp\\a.bmp", "chara\\hero.bmp", "chara\\herof.bmp", "bmp\\o.bmp", "bmp\\d.bmp"}},
      {"both ways of a conditional jump",
       "JumpIfEqual var=1 value=0 target=t\n" + Background("fall.bmp") + "EndScript\nt:\n" + Background("taken.bmp"),
       {"bmp\\taken.bmp", "bmp\\fall.bmp"}},
      {"every target of a choice",
       "ClearChoices\nAddChoice text=\"a\" target=p\nAddChoice text=\"b\" target=q\nShowChoices "
       "set=0\nEndScript\np:\n" +
           Background("p.bmp") + "EndScript\nq:\n" + Background("q.bmp") + "EndScript\n",
       {"bmp\\p.bmp", "bmp\\q.bmp"}},
      {"a jump goes only to its target",
       "Jump target=x\n" + Background("skipped.bmp") + "x:\n" + Background("x.bmp"),
       {"bmp\\x.bmp"}},
      {"a loop is read once", "top:\n" + Background("l.bmp") + "Jump target=top\n", {"bmp\\l.bmp"}},
      {"the next script is not read", "LoadScript name=\"next.scr\"\n" + Background("after.bmp"), {}},
      {"transitions with masks",
       "Transition code=1 time=10\nTransition code=41 time=10\nTransition code=70 time=10\n",
       {"bmp\\mask02.bmp", "bmp\\mask31.bmp"}},
      {"window styles, the eyecatch and the chapter curtain",
       "SetWindowStyle style=2\nEyecatch variant=1\nChapterCurtain chapter=3\nEyecatch variant=0\n",
       {"system\\window2.bmp", "system\\eye_base_02.bmp", "system\\eye_word_02.bmp", "system\\maku03_base.bmp",
        "system\\maku03_line.bmp", "system\\maku03_moji01.bmp", "system\\maku03_moji02.bmp", "system\\eye_base.bmp",
        "system\\eye_word.bmp"}},
      {"a picture named twice is named once", Background("same.bmp") + Background("same.bmp"), {"bmp\\same.bmp"}},
      {"at most the bound of commands", seventy, sixtyFour},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Ahead(c.script), c.files);
  }
}

TEST_F(PicturePrediction, AMissingPictureOnAWayNotTakenShowsNoBox) {
  bmptest::BmpSpec spec;
  spec.rows = {1, 2, 3, 0};
  tree.Write("bmp/there.bmp", bmptest::MakeBmp(spec));
  const std::vector<uint8_t> script = testsupport::AssembleScript(
      "JumpIfEqual var=0 value=0 target=go\n" + Background("missing.bmp") + "go:\n" + Background("there.bmp"));
  const std::vector<std::string> files = PicturesAhead(script, 0, kCommandsAhead);
  ASSERT_EQ(files.size(), 2u);
  PictureCache& cache = PictureCache::Shared();
  cache.Predict(PictureCache::Reader::Script, files);
  cache.WaitIdle();
  EXPECT_TRUE(host->dialogs.Boxes().empty());
  EXPECT_TRUE(cache.Holds(files[0]));  // there.bmp, the jump's target
  EXPECT_FALSE(cache.Holds(files[1]));
}

}  // namespace
