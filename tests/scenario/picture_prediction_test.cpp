// Reading ahead of the program counter: which pictures the commands ahead load, along which ways, and that what the
// pool decodes for a way never taken shows nothing.
#include "scenario/picture_prediction.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/picture_cache.h"
#include "engine/resource/resource_paths.h"
#include "platform/headless/headless_host.h"
#include "support/bmp_bytes.h"
#include "support/quiet_host.h"
#include "support/script_text.h"
#include "support/temp_tree.h"

namespace {

// Each test gets a fresh temporary tree as the quiet headless host's root; the shared picture
// cache and the resource directories outlive a single test, so TearDown empties both and nothing
// decoded or registered in one test is seen by the next.
class PicturePrediction : public ::testing::Test {
 protected:
  void SetUp() override { host = testsupport::InstallQuietHost(tree.Root()); }
  void TearDown() override {
    PictureCache::Shared().Clear();
    ResourceDirectories::ClearAll();
  }

  // The files ahead of the script's start, each as its folder and name ("bmp\a.bmp").
  std::vector<std::string> Ahead(const std::string& text, int maxCommands = kCommandsAhead, uint8_t day = 0,
                                 uint8_t balloonPage = 0) {
    const std::vector<uint8_t> script = testsupport::AssembleScript(text);
    std::vector<std::string> out;
    // The predicted paths begin with the working directory; stripping it and its backslash leaves
    // the folder-and-name form the cases list, while a path not under it is kept whole.
    const std::string root = CurrentDirectory() + "\\";
    // Reading starts at offset 0 of the assembled bytes; the sixth argument, the list of scripts
    // ahead, is not wanted here.
    for (std::string file : PicturesAhead(script, 0, maxCommands, nullptr, day, nullptr, balloonPage)) {
      if (file.starts_with(root)) file.erase(0, root.size());
      out.push_back(file);
    }
    return out;
  }

  testsupport::TempTree tree;
  std::unique_ptr<plat::HeadlessHost> host;
};

// One script line loading a named picture into picture 1; the predictor files it under bmp\.
std::string Background(const std::string& name) { return "LoadBackground picture=1 name=\"" + name + "\"\n"; }

// The expected lists also fix the order: the taken target's file comes before the fall-through's,
// and the first choice target's before the second's.
TEST_F(PicturePrediction, EveryWayAheadIsReadNearestFirst) {
  std::string seventy;
  // Seventy distinct backgrounds, one file per command, of which the case expects only the first
  // 64, as many as the kCommandsAhead bound lets through.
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
      {"the modes a script sets: announcement, game over, staff roll",
       "SetAppMode mode=42\nSetAppMode mode=45\nSetAppMode mode=27\nSetAppMode mode=4\n",
       {"system\\ann_base.bmp", "system\\ann_base02.bmp", "system\\ann_base03.bmp", "system\\ann_moji.bmp",
        "system\\g_o_base.bmp", "system\\g_o_font.bmp", "system\\staff_roll_bg.bmp", "system\\staff_roll_font.bmp"}},
      {"the date card on the day set on its way; a negative day leaves it",
       "JumpIfEqual var=1 value=0 target=t\nSetDay day=7\nSetAppMode mode=38\nEndScript\nt:\nSetDay day=-1\n"
       "SetAppMode mode=38\n",
       {"system\\day_base_b.bmp", "system\\day_base.bmp", "system\\0209.bmp", "system\\0209b.bmp",
        "system\\february09.bmp", "system\\february09b.bmp", "system\\day_logo.bmp", "system\\day_logo_b.bmp",
        "system\\0207.bmp", "system\\0207b.bmp", "system\\february07.bmp", "system\\february07b.bmp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case passes day 9, so in the date-card case the taken way, where SetDay day=-1 leaves
    // the day alone, names 0209 files, and the fall-through, which sets 7, names 0207 files; the
    // base and logo files it shares are named once.
    EXPECT_EQ(Ahead(c.script, kCommandsAhead, 9), c.files);
  }
}

// Each balloon loads the skin of the page it is on and moves the page on; the sixth is built from the window's skin
// and loads none. Both ways of a jump go on from the page reached before it.
TEST_F(PicturePrediction, BalloonsAheadNameTheSkinsOfTheirPages) {
  // A balloon on page p names window_{p+1}, then moves to p+1. From page 3 that gives window_04,
  // window_05, nothing for page 5, then window_07. From 255 the uint8_t page wraps to 0, giving
  // window_256 then window_01.
  const std::string balloon = "BalloonMessage x=40 y=40 text=\"a\"\n";
  const struct {
    uint8_t page;
    std::string script;
    std::vector<std::string> files;
  } cases[] = {
      {0, balloon + balloon, {"system\\window_01.bmp", "system\\window_02.bmp"}},
      {3,
       balloon + balloon + balloon + balloon,
       {"system\\window_04.bmp", "system\\window_05.bmp", "system\\window_07.bmp"}},
      {1,
       balloon + "JumpIfEqual var=1 value=0 target=t\n" + balloon + "EndScript\nt:\n" + balloon + balloon,
       {"system\\window_02.bmp", "system\\window_03.bmp", "system\\window_04.bmp"}},
      {255, balloon + balloon, {"system\\window_256.bmp", "system\\window_01.bmp"}},
  };
  // In the jump case the first balloon, on page 1, moves on to page 2. Both ways start from there,
  // so the fall-through's window_03 is already named when the taken way reaches it; after it the
  // taken way adds window_04.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from page " << int(c.page) << ": " << c.script);
    // Day 0 here, as no case sets a day.
    EXPECT_EQ(Ahead(c.script, kCommandsAhead, 0, c.page), c.files);
    // The file named is the one the balloon of that page loads.
    EXPECT_EQ(BalloonSkinFile(c.page), c.files.front());
  }
  // Page 5's balloon is built from the window's skin, so it has no file of its own.
  EXPECT_EQ(BalloonSkinFile(5), "");
}

// The first jump's fall-through ends at fall.s. The taken way reaches a second jump, whose
// fall-through ends at taken.s. That jump's target loads a script outside the folder, which is
// left out. A way ends at a LoadScript, so never.s, after it, is not named.
TEST_F(PicturePrediction, TheScriptsThatLoadScriptsAheadLoadAreNamedNearestFirst) {
  const std::vector<uint8_t> script = testsupport::AssembleScript(
      "JumpIfEqual var=1 value=0 target=t\nLoadScript name=\"fall.s\"\nt:\nJumpIfEqual var=2 value=0 target=u\n"
      "LoadScript name=\"taken.s\"\nu:\nLoadScript name=\"..\\\\out.s\"\nLoadScript name=\"never.s\"\n");
  std::vector<std::string> scripts;
  PicturesAhead(script, 0, kCommandsAhead, nullptr, 0, &scripts);
  EXPECT_EQ(scripts, (std::vector<std::string>{"fall.s", "taken.s"}));  // the one outside the folder is not
}

// Both files are predicted, but only the jump's target exists; a failed decode on the way not
// taken must stay silent, with no dialog box and nothing held.
TEST_F(PicturePrediction, AMissingPictureOnAWayNotTakenShowsNoBox) {
  bmptest::BmpSpec spec;
  spec.rows = {1, 2, 3, 0};
  tree.Write("bmp/there.bmp", bmptest::MakeBmp(spec));
  const std::vector<uint8_t> script = testsupport::AssembleScript(
      "JumpIfEqual var=0 value=0 target=go\n" + Background("missing.bmp") + "go:\n" + Background("there.bmp"));
  // The taken target's file comes first, so files[0] is there.bmp and files[1] is missing.bmp.
  const std::vector<std::string> files = PicturesAhead(script, 0, kCommandsAhead);
  ASSERT_EQ(files.size(), 2u);
  PictureCache& cache = PictureCache::Shared();
  // Predict may decode on its own; WaitIdle makes the checks below see its finished result.
  cache.Predict(PictureCache::Reader::Script, files);
  cache.WaitIdle();
  EXPECT_TRUE(host->dialogs.Boxes().empty());
  EXPECT_TRUE(cache.Holds(files[0]));  // there.bmp, the jump's target
  EXPECT_FALSE(cache.Holds(files[1]));
}

// The sounds just ahead: straight on only, nearest first, each once, up to the bounds.
TEST_F(PicturePrediction, TheSoundsJustAheadAreNamedNearestFirst) {
  using Sounds = std::vector<std::pair<ResourceKind, std::string>>;
  auto voice = [](const std::string& name) { return "PlayVoice loop=0 name=\"" + name + "\"\n"; };
  // Seven backgrounds and then a voice make the voice the eighth command, which
  // kSoundCommandsAhead still reaches; with eight backgrounds the voice is ninth and out of reach.
  std::string seven, eight;
  for (int i = 0; i < 7; ++i) seven += Background("b.bmp");
  eight = seven + Background("b.bmp");
  // most bounds how many sounds are named, apart from the bound on commands read.
  const struct {
    const char* what;
    std::string script;
    size_t most;
    Sounds sounds;
  } cases[] = {
      {"music, effects and voices, their extensions made .ogg",
       "PlayBgm loop=1 name=\"m.wav\"\nPlaySe channel=0 loop=0 name=\"s\"\nPlayBgmFadeIn loop=1 time=10 "
       "name=\"f.mp3\"\nPlaySeFadeIn channel=1 time=10 name=\"a.ogg\"\n" +
           voice("v.wav"),
       5,
       {{ResourceKind::Bgm, "m.ogg"},
        {ResourceKind::Se, "s.ogg"},
        {ResourceKind::Bgm, "f.ogg"},
        {ResourceKind::Se, "a.ogg"},
        {ResourceKind::Voice, "v.ogg"}}},
      {"no more than asked",
       voice("1") + voice("2") + voice("3"),
       2,
       {{ResourceKind::Voice, "1.ogg"}, {ResourceKind::Voice, "2.ogg"}}},
      {"the voice and effect tags of messages and balloons",
       "Message text=\"#f(2)[1]#Hello #v(0)kad_0002#there#b(1)bell.wav#.\"\nBalloonMessage x=1 y=2 "
       "text=\"#v(3)nan#hi #w(2)#\"\n",
       5,
       {{ResourceKind::Voice, "kad_0002.ogg"}, {ResourceKind::Se, "bell.ogg"}, {ResourceKind::Voice, "nan.ogg"}}},
      {"an unclosed tag names nothing",
       "Message text=\"#v(0)kad\"\n" + voice("after"),
       5,
       {{ResourceKind::Voice, "after.ogg"}}},
      {"a jump is followed, a conditional jump falls through",
       "Jump target=x\n" + voice("skipped") + "x:\nJumpIfEqual var=1 value=0 target=t\n" + voice("fall") +
           "EndScript\nt:\n" + voice("taken"),
       5,
       {{ResourceKind::Voice, "fall.ogg"}}},
      {"the way ends at the script's end or the next script",
       voice("a") + "LoadScript name=\"n.s\"\n" + voice("b"),
       5,
       {{ResourceKind::Voice, "a.ogg"}}},
      {"a sound named twice is named once; a loop is read once",
       "top:\n" + voice("a") + voice("a") + "Jump target=top\n",
       5,
       {{ResourceKind::Voice, "a.ogg"}}},
      {"within the bound of commands", seven + voice("near"), 5, {{ResourceKind::Voice, "near.ogg"}}},
      {"beyond the bound of commands", eight + voice("far"), 5, {}},
  };
  // Unlike PicturesAhead, a conditional jump is not followed here, only fallen through. A .wav,
  // .mp3 or bare name becomes .ogg. In message text #v(n)name# names a voice and #b(n)name# an
  // effect, while #f and #w tags name nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SoundsAhead(testsupport::AssembleScript(c.script), 0, kSoundCommandsAhead, c.most), c.sounds);
  }
}

}  // namespace
