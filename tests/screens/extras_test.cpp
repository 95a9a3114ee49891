// The extras through the real program: the gallery with its badges, totals, pages and viewer, the music room's
// marks and tracks, the scene list and its replays, the tab bar and the music the three keep playing. Every cell of
// the sheets is one colour that names it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_buffer.h"
#include "engine/sound/sound_channel.h"
#include "scenario/cg_name_table.h"
#include "scenario/script_engine.h"
#include "screen_sheets.h"
#include "screens/cg_gallery_screen.h"
#include "screens/music_room_screen.h"
#include "screens/scene_replay_screen.h"
#include "screens/widgets/extras_parts.h"
#include "support/script_text.h"
#include "support/sound_render.h"

namespace {

using namespace screentest;

// Each background sheet is one colour, and kBefore fills the screen before a mode opens, so a
// pixel tells which picture reached it.
constexpr uint32_t kCgBase = 0x203040, kMusicBase = 0x304020, kSceneBase = 0x402030, kBefore = 0x101010;
constexpr uint32_t kFrame = 0x00C0C0, kGlow = 0x404040, kBadge = 0xC0C000, kTitleGlow = 0x808080;
constexpr uint32_t kBacking = 0x282828, kNormalBar = 0x505050, kHoverBar = 0xA0A0A0, kMarkedBar = 0xF0A000;
// Digit d goes in the green channel: 3 gives 0xE03020 and 10, the slash, gives 0xE0A020.
uint32_t DigitColour(int d) { return 0xE00020u | uint32_t(d * 16) << 8; }  // 10 is the slash
// Page and slot combine as page * 20 + slot in green: page 9, slot 0 gives 180, so 0x90B490.
uint32_t ThumbColour(int page, int s) { return 0x900090u | uint32_t(page * 20 + s) << 8; }
// The scene, tab, page-button and player colours put their index in one channel, times 8, 16 or
// 32, so neighbouring cells stay apart under Near.
uint32_t SceneThumb(int k) { return 0x30A000u | uint32_t(k * 8); }
uint32_t TabLit(int n) { return 0xF0F000u | uint32_t(n * 16); }
uint32_t TabNormal(int n) { return 0x707000u | uint32_t(n * 16); }
uint32_t PageNormal(int j) { return 0x2000F0u | uint32_t(j * 16) << 8; }
uint32_t PageHover(int j) { return 0xF02000u | uint32_t(j * 16); }
uint32_t PlayerHover(int k) { return 0x10F010u | uint32_t(k * 32); }
constexpr uint32_t kNextPressed = 0x80E080;
constexpr uint32_t kBelowPageCell = 0x0C0C0C;  // the row under the page buttons' normal cells
uint32_t TitleColour(int t) { return 0x0000F0u | uint32_t(t * 8) << 16; }
uint32_t NameColour(int i) { return 0x600000u | uint32_t(i * 12) << 8 | 0x40; }
// A large picture's pixel names its place.
uint32_t PosColour(int x, int y) {
  // The low bytes of x and y go in red and green, and their high bits in blue above a fixed 0x80.
  // (639, 479) gives 0x7FDFA1, and every pixel up to 1024 x 1024 gets its own colour.
  return uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x80 | (x >> 8) << 4 | (y >> 8);
}

struct EventPicture {
  const char* name;
  int w, h;
};
// The sizes the viewer must handle; every other named picture it is shown is 800x600 of one colour.
constexpr EventPicture kSized[] = {{"e001k1", 640, 480}, {"e001k2", 1024, 768}, {"e001k3", 1024, 600},
                                   {"e005", 0, 0},       {"e006", 800, 1024},   {"e007", 1024, 600}};
// Each plain picture is one solid NameColour(i), so the viewer's centre pixel names the file it
// was shown, through PlainIndex.
const char* kPlain[] = {"e001", "e029k12", "e029k13", "e029k14", "e029k15", "e029k16", "e029k17", "e035k1"};

std::vector<uint8_t> ExtrasParts() {
  return Bmp32(440, 226, [](int x, int y) -> uint32_t {
    // Top row of the parts sheet: an 8-px glow ring in the first 162 columns, then a frame with
    // the badge block in the next 162.
    if (y < 128 && x < 162) return (x < 8 || x >= 154 || y < 8 || y >= 120) ? Opaque(kGlow) : kClear;
    if (y < 128 && x < 324) {
      const int fx = x - 162;
      if (fx >= 102 && fx < 142 && y >= 14 && y < 32) return Opaque(kBadge);
      return (fx < 8 || fx >= 154 || y < 8 || y >= 120) ? Opaque(kFrame) : kClear;
    }
    if (y >= 128 && y < 180 && x < 270) {
      // Tab cells are 26 rows lit and 26 rows normal; x below 74 is tab 1 and x below 158 is tab
      // 2.
      const int n = x < 74 ? 1 : x < 158 ? 2 : 3;
      return Opaque(y < 154 ? TabLit(n) : TabNormal(n));
    }
    // This test comes before the page-button one, so row 202 takes kBelowPageCell. That leaves
    // each normal page cell 22 rows, rows 180 to 201, which the music room test checks.
    if (y == 202 && x < 230) return Opaque(kBelowPageCell);
    // Page button j is the 23-px column x / 23; hover cells begin at row 203.
    if (y >= 180 && y < 226 && x < 230) return Opaque(y < 203 ? PageNormal(x / 23) : PageHover(x / 23));
    if (x >= 324 && x < 380 && y < 22) return Opaque(kTitleGlow);
    // Player hover cells are 42 rows from y 22: y 22 to 63 gives (y + 20) / 42 = 1, and y 106 to
    // 147 gives 3.
    if (x >= 324 && x < 356 && y >= 22 && y < 148) return Opaque(PlayerHover((y + 20) / 42));
    if (x >= 408 && x < 440 && y >= 22 && y < 64) return Opaque(kNextPressed);
    return kClear;
  });
}

// Returns -1 for a file outside kPlain, so a wrong picture can't match a NameColour.
int PlainIndex(const std::string& file) {
  for (int i = 0; i < int(std::size(kPlain)); ++i) {
    if (file == std::string(kPlain[i]) + ".bmp") return i;
  }
  return -1;
}

// A channel marked by a volume no setting gives, to tell it from one started anew.
constexpr int32_t kMarkVolume = -1234;
// With no channel or buffer this does nothing, and MusicMarked then reads false.
void MarkMusic() {
  if (musicChannel != nullptr && musicChannel->Buffer() != nullptr) musicChannel->Buffer()->SetVolume(kMarkVolume);
}
// This is true only while the same buffer keeps the mark; a restarted track has a new buffer with
// a setting's volume.
bool MusicMarked() {
  return musicChannel != nullptr && musicChannel->Buffer() != nullptr &&
         musicChannel->Buffer()->GetVolume() == kMarkVolume;
}

std::vector<uint8_t> Solid24(int w, int h, uint32_t rgb) {
  return bmptest::MakeBmp24(w, h, [rgb](int, int) { return rgb; });
}

class Extras : public ::testing::Test {
 protected:
  void SetUp() override {
    h.host().dialogs.quiet = true;
    h.WriteGameFile("system/cg_base.bmp", Solid24(800, 600, kCgBase));
    h.WriteGameFile("system/music_base.bmp", Solid24(800, 600, kMusicBase));
    h.WriteGameFile("system/scene_base.bmp", Solid24(800, 600, kSceneBase));
    h.WriteGameFile("system/extra_p.bmp", ExtrasParts());
    // Eleven 8-px cells of which 5 columns are coloured: digits 0 to 9, then the slash at cell 10.
    h.WriteGameFile("system/page0-9.bmp",
                    Bmp32(88, 11, [](int x, int) { return x % 8 < 5 ? Opaque(DigitColour(x / 8)) : kClear; }));
    for (int page = 0; page < 10; ++page) {
      char name[40];
      std::snprintf(name, sizeof name, "system/sam_cg%02d.bmp", page + 1);
      // Each sheet holds 4 rows of 5 cells, 142 x 106 each, and cell y / 106 * 5 + x / 142 is the
      // slot.
      h.WriteGameFile(
          name, Bmp32(710, 424, [page](int x, int y) { return Opaque(ThumbColour(page, y / 106 * 5 + x / 142)); }));
    }
    h.WriteGameFile("system/sam_scene01.bmp",
                    Bmp32(710, 318, [](int x, int y) { return Opaque(SceneThumb(y / 106 * 5 + x / 142)); }));
    // The last column and row stay clear, so the backing covers 381 x 52.
    h.WriteGameFile("system/music_drop.bmp",
                    Bmp32(382, 53, [](int x, int y) { return x < 381 && y < 52 ? Opaque(kBacking) : kClear; }));
    h.WriteGameFile("system/music_bar.bmp", Bmp32(367, 111, [](int, int y) {
                      return Opaque(y < 37 ? kNormalBar : y < 74 ? kHoverBar : kMarkedBar);
                    }));
    // Three 367-px columns of ten 37-row titles, with title = column * 10 + row; only the first
    // 100 px of each is coloured, where the tests sample at x 75.
    h.WriteGameFile("system/music_name_02.bmp", Bmp32(1101, 370, [](int x, int y) {
                      return x % 367 < 100 ? Opaque(TitleColour(x / 367 * 10 + y / 37)) : kClear;
                    }));
    for (const EventPicture& p : kSized) {
      h.WriteGameFile(std::string("bmp/") + p.name + ".bmp", bmptest::MakeBmp24(p.w, p.h, PosColour));
    }
    for (int i = 0; i < int(std::size(kPlain)); ++i)
      h.WriteGameFile(std::string("bmp/") + kPlain[i] + ".bmp", Solid24(800, 600, NameColour(i)));
    for (const char* s : {"sys_g004.ogg", "sys_a002.ogg", "sys_010.ogg"}) WriteTone(h, std::string("se/") + s, 900, 60);
    for (const char* t : {"ama01.ogg", "ama04.ogg", "ama17.ogg", "ama18.ogg", "ama19.ogg", "ama20.ogg", "ama22.ogg"})
      WriteTone(h, std::string("bgm/") + t, 300, 150);
    // 0214-05-00.s waits on one message for the replay test. 0220-02-06.s only ends.
    h.WriteGameFile("script/0214-05-00.s",
                    testsupport::StoredScript("SetMessageId id=1\nMessage text=\"a\"\nEndScript\n"));
    h.WriteGameFile("script/0220-02-06.s", testsupport::StoredScript("EndScript\n"));
    ASSERT_EQ(h.Start(), StartResult::Running);
    // Filled after Start, so a mode that draws nothing leaves kBefore showing.
    PictureTable[PictureSlot::Screen]->FillRect(0, 0, 800, 600, kBefore);
    theScriptEngine->replayMode = 1;  // as the title's extras item leaves it
  }

  uint32_t Now() { return h.host().clock.NowMs(); }
  // The clock is set straight to ms and Frame(0) runs at that exact time, so tests can land one
  // millisecond before or on a fade's end.
  void FrameAt(uint32_t ms) {
    h.host().clock.Set(ms);
    h.Frame(0);
  }
  void Step(uint32_t ms = 16) { FrameAt(Now() + ms); }
  // A click whose down and up each take a frame.
  void ClickAt(int x, int y, int button = 1) {
    h.Click(x, y, button);
    Step();
    Step();
  }
  // Both the window's key and theMouseState->ctrl are set, so either one the code reads shows Ctrl
  // down.
  void HoldCtrl() {
    h.host().window.SetKeyDown(vk::Control, true);
    theMouseState->ctrl = 1;
  }
  void HoverAt(int x, int y) {
    h.MouseMove(x, y);
    Step();
  }
  // The mode's screen opened and faded in.
  void OpenMode(AppMode mode) {
    // The pointer is parked at (400, 590) before opening, so no hover from an earlier case carries
    // over.
    h.MouseMove(400, 590);
    theApp->mode = mode;
    Step();
    // The first Step opens the screen and the 1000 ms Step ends its fade-in, so the screen must be
    // in state 2, taking input.
    Step(1000);
    ASSERT_EQ(Screen(mode)->state, 2);
  }
  ::Screen* Screen(AppMode mode) { return theApp->screens[static_cast<int>(mode)]; }
  CgGalleryScreen* Gallery() { return static_cast<CgGalleryScreen*>(Screen(AppMode::CgGallery)); }
  MusicRoomScreen* Room() { return static_cast<MusicRoomScreen*>(Screen(AppMode::MusicRoom)); }
  SceneReplayScreen* Scenes() { return static_cast<SceneReplayScreen*>(Screen(AppMode::SceneReplay)); }
  uint32_t Px(int x, int y) { return h.ScreenPixel(x, y); }
  // The digit drawn at (x, y), -1 for none.
  int DigitAt(int x, int y) {
    // Sampling at +2, +5 falls inside a digit's 5 coloured columns and 11 rows.
    const uint32_t c = Px(x + 2, y + 5);
    for (int d = 0; d <= 10; ++d) {
      if (Near(c, DigitColour(d))) return d;
    }
    return -1;
  }
  static void SetSeen(int page, int slot, std::initializer_list<int> variants) {
    for (int v : variants) theSettings.cgSeen[page][slot][v] = 1;
  }
  // These are the slot centres: slot 6 is (241, 285).
  static int SlotX(int s) { return 158 * (s % 5) + 83; }
  static int SlotY(int s) { return 118 * (s / 5) + 167; }

  mvtest::ShellHarness h;
};

// ---- gallery ----

TEST_F(Extras, GalleryBadgesShowSeenOverTotalWithTheirDigitPlaces) {
  struct Case {
    int page, slot;
    int seen;
    int total;
  } cases[] = {{0, 3, 1, 1}, {0, 1, 2, 11}, {1, 15, 10, 10}, {0, 1, 11, 11}};
  for (const Case& c : cases) {
    std::memset(theSettings.cgSeen, 0, sizeof theSettings.cgSeen);
    for (int v = 0; v < c.seen; ++v) theSettings.cgSeen[c.page][c.slot][v] = 1;
    // DrawCounts is called straight onto a fresh picture, with the parts and digit sheets loaded
    // into PictureTable entries 2 and 9, which it draws from; both are deleted at the end of each
    // case.
    Picture target;
    target.CreateKeyed(800, 600);
    target.FillRect(0, 0, 800, 600, kCgBase);
    CgGalleryScreen gallery;
    PictureTable[2] = new Picture();
    PictureTable[2]->Load("system\\extra_p.bmp", 0);
    PictureTable[9] = new Picture();
    PictureTable[9]->Load("system\\page0-9.bmp", 0);
    gallery.page = int8_t(c.page);
    gallery.DrawCounts(&target);
    EXPECT_EQ(gallery.variantTotals[c.slot], c.total);
    EXPECT_EQ(gallery.badgeCounts[c.slot], c.seen);
    // A badge's corner is x = 158 * column, y = 118 * row + 121. One digit sits at dx 113, and two
    // sit at 110 and 115, centring them on the same place.
    const int x = 158 * (c.slot % 5), y = 118 * (c.slot / 5) + 121;
    auto digit = [&](int dx) {
      const uint32_t p = PixelOf(&target, x + dx + 2, y + 5);
      for (int d = 0; d <= 10; ++d) {
        if (Near(p, DigitColour(d))) return d;
      }
      return -1;
    };
    SCOPED_TRACE(std::to_string(c.seen) + "/" + std::to_string(c.total));
    EXPECT_TRUE(Near(PixelOf(&target, x + 106, y - 4), kBadge));
    if (c.seen >= 10) {
      EXPECT_EQ(digit(110), c.seen / 10);
      EXPECT_EQ(digit(115), c.seen % 10);
    } else {
      EXPECT_EQ(digit(113), c.seen);
    }
    EXPECT_EQ(digit(123), extras::kSlash);
    if (c.total >= 10) {
      EXPECT_EQ(digit(132), c.total / 10);
      EXPECT_EQ(digit(137), c.total % 10);
    } else {
      EXPECT_EQ(digit(133), c.total);
    }
    // No other slot of the page has a badge.
    for (int s = 0; s < 20; ++s) {
      if (s != c.slot) {
        // The slash's spot at dx 123 of every other slot must not show the slash colour.
        EXPECT_FALSE(Near(PixelOf(&target, 158 * (s % 5) + 123 + 2, 118 * (s / 5) + 126), DigitColour(10)));
      }
    }
    for (int e : {2, 9}) {
      delete PictureTable[e];
      PictureTable[e] = nullptr;
    }
  }
}

TEST_F(Extras, GalleryTotalShowsOnlyTheDigitsItNeedsBeforeTheFixed323) {
  for (int total : {0, 9, 10, 99, 100, 323}) {
    SCOPED_TRACE(total);
    std::memset(theSettings.cgSeen, 0, sizeof theSettings.cgSeen);
    // cgSeen is set byte by byte from its start, so the first total flags are on and the count
    // shown is total.
    std::memset(theSettings.cgSeen, 1, size_t(total));
    OpenMode(AppMode::CgGallery);
    // Leading digits are left out: 9 draws only at 734, and 10 draws at 727 and 734.
    EXPECT_EQ(DigitAt(718, 62), total >= 100 ? total / 100 : -1);
    EXPECT_EQ(DigitAt(727, 62), total >= 10 ? total / 10 % 10 : -1);
    EXPECT_EQ(DigitAt(734, 62), total % 10);
    EXPECT_EQ(DigitAt(752, 62), 3);
    EXPECT_EQ(DigitAt(760, 62), 2);
    EXPECT_EQ(DigitAt(768, 62), 3);
    EXPECT_EQ(DigitAt(749, 29), 1);  // opens on page 1 of 10
    EXPECT_EQ(DigitAt(765, 30), 1);
    EXPECT_EQ(DigitAt(770, 30), 0);
    ClickAt(0, 0, 2);  // right click: out through the exit fade
    Step(600);
    Step();
    ASSERT_EQ(theApp->mode, AppMode::Title);
    // One frame in Unused7 between cases lets the next OpenMode start its screen anew.
    theApp->mode = AppMode::Unused7;
    Step();
  }
}

TEST_F(Extras, GalleryPagesHoverAndTurnToTenOfTen) {
  SetSeen(9, 0, {0});
  SetSeen(0, 0, {0});
  OpenMode(AppMode::CgGallery);
  // Page 1's own button never hovers; page 10's does, in its hover cell one row down for pages 1-4 only.
  HoverAt(473 + 5, 30);
  // The page being shown hovers as 0; hoveredPage is otherwise the 1-based page.
  EXPECT_EQ(Gallery()->hoveredPage, 0);
  HoverAt(473 + 23 * 9 + 5, 30);
  EXPECT_EQ(Gallery()->hoveredPage, 10);
  EXPECT_TRUE(Near(Px(473 + 23 * 9 + 5, 30), PageHover(9)));
  EXPECT_TRUE(Near(Px(473 + 23 * 2 + 5, 30), PageNormal(2)));
  ClickAt(473 + 23 * 9 + 5, 30);
  Step();
  EXPECT_EQ(Gallery()->state, 2);
  // page is 0-based: the tenth page is 9, shown as "10" at 744 and 749.
  EXPECT_EQ(Gallery()->page, 9);
  EXPECT_EQ(DigitAt(744, 29), 1);
  EXPECT_EQ(DigitAt(749, 29), 0);
  EXPECT_TRUE(Near(Px(SlotX(0), SlotY(0)), ThumbColour(9, 0)));
  EXPECT_TRUE(Near(Px(SlotX(1), SlotY(1)), kCgBase));  // not seen: no thumbnail
  // Leaving and coming back opens on page 1 again.
  ClickAt(0, 0, 2);
  Step(600);
  Step();
  ASSERT_EQ(theApp->mode, AppMode::Title);
  theApp->mode = AppMode::Unused7;
  Step();
  OpenMode(AppMode::CgGallery);
  EXPECT_EQ(Gallery()->page, 0);
  EXPECT_TRUE(Near(Px(SlotX(0), SlotY(0)), ThumbColour(0, 0)));
}

TEST_F(Extras, GalleryHoverGlowsOnlySeenSlotsAndSoundsOnce) {
  SetSeen(0, 3, {0});
  OpenMode(AppMode::CgGallery);
  EXPECT_TRUE(Near(Px(158 * 3 + 9, 150), kFrame));
  HoverAt(SlotX(2), SlotY(2));  // not seen
  // hoveredSlot is the slot + 1; an unseen slot stays 0 and plays no sound.
  EXPECT_EQ(Gallery()->hoveredSlot, 0);
  EXPECT_EQ(effectChannels[2], nullptr);
  HoverAt(SlotX(3), SlotY(3));
  EXPECT_EQ(Gallery()->hoveredSlot, 4);
  EXPECT_NE(effectChannels[2], nullptr);
  // The glow frame added at 200 over the base: 64 x 255 / 256 = 63, x 200 >> 8 = 49 per channel.
  EXPECT_TRUE(Near(Px(158 * 3 + 9, 150), kCgBase + 0x313131u));
  const SeChannel* sound = effectChannels[2];
  // The sound plays once per slot entered, so moving within slot 3 keeps the same channel.
  HoverAt(SlotX(3) + 1, SlotY(3));
  EXPECT_EQ(effectChannels[2], sound);  // no second sound while the slot stays hovered
  EXPECT_TRUE(Near(Px(158 * 2 + 5, 106), kFrame));
}

TEST_F(Extras, GalleryViewerStepsOnlyThroughSeenNamedVariants) {
  struct Case {
    int slot;
    std::vector<int> seen;
    std::vector<int> shown;  // variants in order, then the viewer closes
  } cases[] = {{1, {0, 5}, {0, 5}}, {1, {3}, {3}}, {2, {}, {}}, {3, {5}, {}}};  // slot 4: a flag past its one name
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    std::memset(theSettings.cgSeen, 0, sizeof theSettings.cgSeen);
    for (int v : c.seen) theSettings.cgSeen[0][c.slot][v] = 1;
    OpenMode(AppMode::CgGallery);
    HoverAt(SlotX(c.slot), SlotY(c.slot));
    ClickAt(SlotX(c.slot), SlotY(c.slot));
    for (int v : c.shown) {
      // State 5 is the fade into a picture, 6 is showing it and 7 the fade back; each click steps
      // to the next seen variant or, after the last, to 7.
      ASSERT_EQ(Gallery()->state, 5);
      EXPECT_EQ(Gallery()->variant, v);
      Step(1000);
      ASSERT_EQ(Gallery()->state, 6);
      EXPECT_TRUE(Near(Px(400, 300), NameColour(PlainIndex(CgNameTable()[c.slot][v]))));
      ClickAt(400, 300);
    }
    if (!c.shown.empty()) {
      EXPECT_EQ(Gallery()->state, 7);
      Step(1000);
    }
    EXPECT_EQ(Gallery()->state, 2);
    EXPECT_EQ(theApp->mode, AppMode::CgGallery);
    theApp->mode = AppMode::Unused7;
    Step();
  }
}

TEST_F(Extras, GalleryViewerPlacesAndScrollsEachSize) {
  struct Case {
    int slot, variant;
    int viewX, viewY;
    bool large;
    int dragX, dragY;      // pointer movement while held
    int sourceX, sourceY;  // shown part afterwards
  } cases[] = {
      {0, 1, 80, 60, false, 0, 0, 0, 0},         // 640x480 centred on black
      {0, 2, 0, 0, true, -100, 0, 100, 0},       // 1024x768: the part 100 px further right
      {0, 2, 0, 0, true, -380, -280, 224, 168},  // clamped to the picture
      {0, 2, 0, 0, true, 300, 280, 0, 0},        // and to its top-left
      {0, 3, 0, 0, true, -100, -100, 100, 0},    // 1024x600 scrolls only sideways
      {5, 0, 0, 0, true, -100, -100, 0, 100},    // 800x1024 only up and down
      {4, 0, 400, 300, false, 0, 0, 0, 0},       // 0x0: the viewer stays black
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.slot) + "/" + std::to_string(c.variant) + " drag " + std::to_string(c.dragX));
    std::memset(theSettings.cgSeen, 0, sizeof theSettings.cgSeen);
    theSettings.cgSeen[0][c.slot][c.variant] = 1;
    OpenMode(AppMode::CgGallery);
    HoverAt(SlotX(c.slot), SlotY(c.slot));
    ClickAt(SlotX(c.slot), SlotY(c.slot));
    Step(1000);
    CgGalleryScreen* g = Gallery();
    ASSERT_EQ(g->state, 6);
    EXPECT_EQ(g->viewX, c.viewX);
    EXPECT_EQ(g->viewY, c.viewY);
    EXPECT_EQ(g->largePicture, c.large ? 1 : 0);
    // Slot 4's case is the 0 x 0 picture, centred at (400, 300) with nothing drawn.
    if (c.slot == 4) {
      EXPECT_EQ(Px(400, 300), 0u);
    } else if (!c.large) {
      EXPECT_EQ(Px(79, 59), 0u);
      EXPECT_TRUE(Near(Px(80, 60), PosColour(0, 0), 0));
      EXPECT_TRUE(Near(Px(719, 539), PosColour(639, 479), 0));
      EXPECT_EQ(Px(720, 540), 0u);
    } else {
      // Pressing captures the pointer, so the drag is tracked while the button is held.
      h.MouseMove(400, 300);
      h.ButtonDown(400, 300);
      Step();
      EXPECT_TRUE(h.host().window.HasCapture());
      h.MouseMove(400 + c.dragX, 300 + c.dragY);
      Step();
      EXPECT_EQ(g->sourceX, c.sourceX);
      EXPECT_EQ(g->sourceY, c.sourceY);
      EXPECT_TRUE(Near(Px(10, 20), PosColour(c.sourceX + 10, c.sourceY + 20), 0));
      // A click never steps a large picture: the button comes up, the capture goes, the part stays.
      h.ButtonUp(400 + c.dragX, 300 + c.dragY);
      Step();
      EXPECT_FALSE(h.host().window.HasCapture());
      EXPECT_EQ(g->state, 6);
      // scrollX keeps the dragged offset after release, so the next drag starts from it.
      EXPECT_EQ(g->scrollX, c.sourceX);
      EXPECT_TRUE(Near(Px(10, 20), PosColour(c.sourceX + 10, c.sourceY + 20), 0));
    }
    ClickAt(400, 300, 2);
    EXPECT_EQ(g->state, 7);
    theApp->mode = AppMode::Unused7;
    Step();
  }
}

TEST_F(Extras, GalleryDropsAClickMadeDuringTheFadeAndCtrlSkipsEveryFade) {
  SetSeen(0, 1, {0, 1});
  OpenMode(AppMode::CgGallery);
  HoverAt(SlotX(1), SlotY(1));
  ClickAt(SlotX(1), SlotY(1));
  ASSERT_EQ(Gallery()->state, 5);
  // A press made during the fade and still held when it ends must not step the viewer, so variant
  // stays 0.
  h.ButtonDown(400, 300);  // pressed during the fade and still held when it ends
  Step(500);
  Step(500);
  ASSERT_EQ(Gallery()->state, 6);
  Step();
  EXPECT_EQ(Gallery()->state, 6);
  EXPECT_EQ(Gallery()->variant, 0);
  h.ButtonUp(400, 300);
  Step();

  HoldCtrl();
  // With Ctrl held each fade ends in the frame after it starts, so two Steps are enough.
  ClickAt(400, 300);  // steps to variant 1, whose fade ends in the next frame
  EXPECT_EQ(Gallery()->variant, 1);
  EXPECT_EQ(Gallery()->state, 6);
  ClickAt(400, 300, 2);  // and the fade back too
  EXPECT_EQ(Gallery()->state, 2);
}

// ---- music room ----

TEST_F(Extras, MusicRoomPlayerButtonsWrapAndTurnThePage) {
  OpenMode(AppMode::MusicRoom);
  MusicRoomScreen* room = Room();
  // At opening both page buttons are their 22-row normal cells.
  for (int j = 0; j < 2; ++j) {
    SCOPED_TRACE(j);
    // Page buttons sit at x 657 + 23 * j; y 43 is their last drawn row and y 44 shows the base.
    EXPECT_TRUE(Near(Px(657 + 23 * j + 10, 43), PageNormal(j)));
    EXPECT_EQ(Px(657 + 23 * j + 10, 44), kMusicBase);
  }
  // track is 0-based and row y is 130 + 52 * row: track 3 is ama04, on row 3.
  EXPECT_EQ(room->track, 3);
  EXPECT_TRUE(Near(Px(25 + 200, 130 + 52 * 3 + 10), kMarkedBar));
  // Row 1: ama01; previous wraps to ama22, the last row of page 2.
  ClickAt(25 + 200, 130 + 10);
  EXPECT_EQ(theScriptEngine->currentBgmName, "ama01.ogg");
  // Previous is at x 688, stop at 720 and next at 752. Stepping wraps across both ends and turns
  // to the page holding the new track.
  HoverAt(688 + 10, 60);
  ClickAt(688 + 10, 60);
  EXPECT_EQ(room->track, 22);
  EXPECT_EQ(room->page, 1);
  EXPECT_EQ(theScriptEngine->currentBgmName, "ama22.ogg");
  EXPECT_TRUE(Near(Px(25 + 200, 130 + 52 * 4 + 10), kMarkedBar));
  EXPECT_TRUE(Near(Px(25 + 50, 130 + 52 * 4 + 10), TitleColour(22)));
  EXPECT_EQ(DigitAt(755, 31), 2);
  // Next from the last track: ama01 on page 1.
  HoverAt(752 + 10, 60);
  ClickAt(752 + 10, 60);
  EXPECT_EQ(room->track, 0);
  EXPECT_EQ(room->page, 0);
  EXPECT_EQ(theScriptEngine->currentBgmName, "ama01.ogg");
  EXPECT_TRUE(Near(Px(752 + 10, 60), kNextPressed));
  // Previous from page 2's first row (ama19) turns back to page 1.
  ClickAt(680 + 10, 30);
  ASSERT_EQ(room->page, 1);
  ClickAt(25 + 200, 130 + 10);
  EXPECT_EQ(theScriptEngine->currentBgmName, "ama19.ogg");
  ClickAt(688 + 10, 60);
  EXPECT_EQ(room->track, 17);
  EXPECT_EQ(room->page, 0);
  EXPECT_EQ(theScriptEngine->currentBgmName, "ama18.ogg");
}

TEST_F(Extras, MusicRoomRowsRestartStopAndMusicOff) {
  OpenMode(AppMode::MusicRoom);
  MusicRoomScreen* room = Room();
  ASSERT_NE(musicChannel, nullptr);
  // The marked row's hover draws nothing and is silent; a click on it starts its track again.
  HoverAt(25 + 200, 130 + 52 * 3 + 10);
  // hoveredRow is the row + 1. The marked row hovers without a bar change or a sound.
  EXPECT_EQ(room->hoveredRow, 4);
  EXPECT_EQ(effectChannels[2], nullptr);
  EXPECT_TRUE(Near(Px(25 + 200, 130 + 52 * 3 + 10), kMarkedBar));
  MarkMusic();
  ClickAt(25 + 200, 130 + 52 * 3 + 10);
  // The mark is gone, so clicking the marked row started a new buffer.
  EXPECT_FALSE(MusicMarked());
  EXPECT_NE(musicChannel, nullptr);
  EXPECT_EQ(theScriptEngine->currentBgmName, "ama04.ogg");
  // Another row's hover shows its hover bar with a sound.
  HoverAt(25 + 200, 130 + 52 * 1 + 10);
  EXPECT_TRUE(Near(Px(25 + 200, 130 + 52 * 1 + 10), kHoverBar));
  EXPECT_NE(effectChannels[2], nullptr);
  // Stop: the name goes, the mark stays.
  ClickAt(720 + 10, 60);
  EXPECT_EQ(musicChannel, nullptr);
  EXPECT_EQ(theScriptEngine->currentBgmName, "");
  EXPECT_EQ(room->track, 3);
  // A second stop with no music playing leaves everything as it is.
  ClickAt(720 + 10, 60);  // a second stop with no music does nothing
  EXPECT_EQ(musicChannel, nullptr);
  // Music off: a row moves the mark only.
  theSettings.bgmOff = 1;
  ClickAt(25 + 200, 130 + 52 * 6 + 10);
  EXPECT_EQ(room->track, 6);
  EXPECT_EQ(musicChannel, nullptr);
  EXPECT_EQ(theScriptEngine->currentBgmName, "");
  EXPECT_TRUE(Near(Px(25 + 200, 130 + 52 * 6 + 10), kMarkedBar));
  ClickAt(752 + 10, 60);
  EXPECT_EQ(room->track, 7);
  EXPECT_EQ(musicChannel, nullptr);
}

TEST_F(Extras, MusicRoomPageTwoHasFiveRowsAndInertRest) {
  OpenMode(AppMode::MusicRoom);
  ClickAt(680 + 10, 30);
  MusicRoomScreen* room = Room();
  ASSERT_EQ(room->page, 1);
  const int order[5] = {18, 19, 20, 21, 22};
  for (int r = 0; r < 5; ++r) EXPECT_TRUE(Near(Px(25 + 50, 130 + 52 * r + 10), TitleColour(order[r]))) << r;
  for (int r : {5, 8, 9, 17}) {
    // Rows past 8 are in the second column, 380 px to the right: r 9 is column 1, row 0.
    const int x = 25 + 380 * (r / 9) + 200, y = 130 + 52 * (r % 9) + 10;
    EXPECT_TRUE(Near(Px(x, y), kMusicBase)) << r;
    HoverAt(x, y);
    EXPECT_EQ(room->hoveredRow, 0) << r;
    ClickAt(x, y);
    // Clicks on empty rows leave the mark on track 3.
    EXPECT_EQ(room->track, 3);
    EXPECT_TRUE(Near(Px(x, y), kMusicBase)) << r;
  }
  EXPECT_EQ(effectChannels[2], nullptr);
  ClickAt(25 + 200, 130 + 52 + 10);
  EXPECT_EQ(theScriptEngine->currentBgmName, "ama20.ogg");
  h.WritePng("extras_music_room_page2.png");
}

// ---- scene list ----

TEST_F(Extras, SceneListCountsAndReactsOnlyToSeenScenes) {
  OpenMode(AppMode::SceneReplay);
  // The count shows 0 of 15 with no tens digit, since the scene sheet has 3 rows of 5.
  EXPECT_EQ(DigitAt(738, 62), -1);
  EXPECT_EQ(DigitAt(746, 62), 0);
  EXPECT_EQ(DigitAt(764, 62), 1);
  EXPECT_EQ(DigitAt(769, 62), 5);
  HoverAt(SlotX(8), SlotY(8));
  EXPECT_EQ(Scenes()->hoveredScene, 0);
  ClickAt(SlotX(8), SlotY(8));
  EXPECT_EQ(Scenes()->state, 2);
  EXPECT_EQ(effectChannels[2], nullptr);
  theApp->mode = AppMode::Unused7;
  Step();

  for (int k = 0; k < 12; ++k) theSettings.sceneSeen[k] = 1;
  OpenMode(AppMode::SceneReplay);
  EXPECT_EQ(DigitAt(738, 62), 1);
  EXPECT_EQ(DigitAt(746, 62), 2);
  // Thumbnails show only for seen scenes, 0 to 11 here.
  EXPECT_TRUE(Near(Px(SlotX(11), SlotY(11)), SceneThumb(11)));
  EXPECT_TRUE(Near(Px(SlotX(12), SlotY(12)), kSceneBase));
  h.WritePng("extras_scene_list.png");
}

TEST_F(Extras, SceneReplayFadesToBlackRunsTheScriptAndComesBackFresh) {
  theSettings.sceneSeen[8] = 1;
  theSettings.sceneSeen[0] = 1;
  OpenMode(AppMode::SceneReplay);
  ASSERT_NE(musicChannel, nullptr);
  HoverAt(SlotX(8), SlotY(8));
  ClickAt(SlotX(8), SlotY(8));
  ASSERT_EQ(Scenes()->state, 3);
  // stepStart is when the fade to black began; the replay must begin exactly 500 ms later and not
  // a millisecond before.
  const uint32_t start = Scenes()->stepStart;
  FrameAt(start + 499);
  EXPECT_EQ(theApp->mode, AppMode::SceneReplay);
  EXPECT_NE(musicChannel, nullptr);
  FrameAt(start + 500);
  EXPECT_EQ(Px(400, 300), 0u);
  EXPECT_EQ(musicChannel, nullptr);
  EXPECT_EQ(theScriptEngine->currentBgmName, "");
  EXPECT_STREQ(theApp->scriptName, "0214-05-00.s");
  EXPECT_EQ(theApp->mode, AppMode::Script);
  for (int i = 0; i < 60 && theApp->mode != AppMode::SceneReplay; ++i) {
    // Clicking in every fourth Message frame lets the script's one message pass.
    if (theApp->mode == AppMode::Message && i % 4 == 0) h.Click(400, 300);
    Step();
  }
  ASSERT_EQ(theApp->mode, AppMode::SceneReplay);
  // Back in SceneReplay the old list is gone; it is rebuilt one frame later in state 1 with no
  // hover.
  EXPECT_EQ(Scenes(), nullptr);
  Step();
  ASSERT_NE(Scenes(), nullptr);
  EXPECT_EQ(Scenes()->state, 1);
  EXPECT_EQ(Scenes()->hoveredScene, 0);

  // A scene whose script is missing: one box, and the list opens again.
  Step(1000);
  theSettings.sceneSeen[1] = 1;
  theApp->mode = AppMode::Unused7;
  Step();
  OpenMode(AppMode::SceneReplay);
  HoldCtrl();
  HoverAt(SlotX(1), SlotY(1));
  // Slot 1's scene has no script file written, so starting it gives one box and the list reopens
  // from state 0.
  ClickAt(SlotX(1), SlotY(1));  // Ctrl: the fade to black ends in the frame after the click
  EXPECT_EQ(h.Boxes().size(), 1u);
  EXPECT_EQ(theApp->mode, AppMode::SceneReplay);
  EXPECT_EQ(Scenes()->state, 0);
  Step();
  EXPECT_EQ(Scenes()->state, 1);
  Step();  // and its fade-in too
  EXPECT_EQ(Scenes()->state, 2);
  EXPECT_EQ(h.Boxes().size(), 1u);
}

TEST_F(Extras, SceneListRightClickIsTheTitleInOneFrame) {
  OpenMode(AppMode::SceneReplay);
  // Unlike the gallery's 500 ms exit fade, the scene list goes to the title in the click's frame.
  ClickAt(400, 300, 2);
  EXPECT_EQ(theApp->mode, AppMode::Title);
}

// ---- the tab bar ----

TEST_F(Extras, TabsSwitchAtOnceAndLeaveAfterTheirFades) {
  struct Case {
    AppMode from;
    int tabX;
    AppMode to;
  } switches[] = {{AppMode::CgGallery, 130, AppMode::SceneReplay}, {AppMode::CgGallery, 220, AppMode::MusicRoom},
                  {AppMode::SceneReplay, 50, AppMode::CgGallery},  {AppMode::SceneReplay, 220, AppMode::MusicRoom},
                  {AppMode::MusicRoom, 50, AppMode::CgGallery},    {AppMode::MusicRoom, 130, AppMode::SceneReplay}};
  for (const Case& c : switches) {
    OpenMode(c.from);
    HoverAt(c.tabX, 90);
    // Tab 1 is x below 90, tab 2 below 174, and the rest is tab 3.
    EXPECT_TRUE(Near(Px(c.tabX, 90), TabLit(c.tabX < 90 ? 1 : c.tabX < 174 ? 2 : 3)));
    h.Click(c.tabX, 90);
    Step();
    EXPECT_EQ(theApp->mode, c.to);
    // The switch happens in the click's frame: the old screen is deleted and the tab's sound
    // plays; the new screen starts a frame later.
    EXPECT_EQ(Screen(c.from), nullptr);  // gone in the click's frame
    EXPECT_NE(effectChannels[2], nullptr);
    Step();
    ASSERT_NE(Screen(c.to), nullptr);
    EXPECT_EQ(Screen(c.to)->state, 1);  // opened in the next frame
    theApp->mode = AppMode::Unused7;
    Step();
  }
  // Right click: 500 ms of exit fade; tab 4: 300 ms of glow; the scene list's tab 4 glows as well.
  struct Leave {
    AppMode from;
    bool rightClick;
    uint32_t ms;
  } leaves[] = {{AppMode::CgGallery, true, 500},
                {AppMode::MusicRoom, true, 500},
                {AppMode::CgGallery, false, 300},
                {AppMode::MusicRoom, false, 300},
                {AppMode::SceneReplay, false, 300}};
  for (const Leave& l : leaves) {
    OpenMode(l.from);
    if (l.rightClick) {
      h.Click(400, 590, 2);
    } else {
      HoverAt(750, 100);
      h.Click(750, 100);
    }
    Step();
    // fadeState is whichever state the leave entered; it must hold until start + ms - 1, turn to 4
    // at start + ms, and give the title one frame later.
    const uint8_t fadeState = Screen(l.from)->state;
    const uint32_t start = l.from == AppMode::CgGallery   ? Gallery()->stateStart
                           : l.from == AppMode::MusicRoom ? Room()->stateStart
                                                          : Scenes()->stepStart;
    FrameAt(start + l.ms - 1);
    ASSERT_EQ(theApp->mode, l.from);
    EXPECT_EQ(Screen(l.from)->state, fadeState);
    FrameAt(start + l.ms);
    EXPECT_EQ(Screen(l.from)->state, 4);
    Step();
    EXPECT_EQ(theApp->mode, AppMode::Title);
    theApp->mode = AppMode::Unused7;
    Step();
  }
}

// ---- the extras music rule ----

TEST_F(Extras, MusicRuleKeepsTheExtrasMusicAndReplacesAnyOther) {
  struct Case {
    const char* current;
    uint8_t bgmOff;
    bool restart;
  } cases[] = {{"", 0, true}, {"ama04.ogg", 0, false}, {"AMA04.OGG", 0, false}, {"ama20.ogg", 0, true},
               {"", 1, true}, {"ama04.ogg", 1, false}, {"AMA04.OGG", 1, false}, {"ama20.ogg", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " off " + std::to_string(c.bgmOff));
    extras::StopMusic();
    theSettings.bgmOff = 0;
    theSettings.bgmVolume = 40;
    // A track is started with music on and only then is bgmOff set, so the rule meets a playing
    // channel in the bgmOff cases too.
    if (c.current[0] != 0) extras::StartTrack(c.current);
    theScriptEngine->currentBgmName = c.current;
    MarkMusic();
    theSettings.bgmOff = c.bgmOff;
    extras::ApplyMusicRule();
    if (!c.restart) {
      EXPECT_TRUE(MusicMarked());
      EXPECT_EQ(theScriptEngine->currentBgmName, c.current);
      continue;
    }
    EXPECT_EQ(theScriptEngine->currentBgmName, "ama04.ogg");
    if (c.bgmOff == 1) {
      // With music off the rule records ama04.ogg as the name but starts no channel.
      EXPECT_EQ(musicChannel, nullptr);
      continue;
    }
    ASSERT_NE(musicChannel, nullptr);
    ASSERT_NE(musicChannel->Buffer(), nullptr);
    EXPECT_EQ(musicChannel->Buffer()->GetVolume(), VolumeToHundredthsDb(40));
    mvtest::RenderSound(400);  // the 150 ms file loops
    EXPECT_TRUE(musicChannel->Buffer()->IsPlaying());
  }
}

// ---- pictures for a person ----

TEST_F(Extras, GalleryPageOneWithAHoveredSlotForAPerson) {
  for (int s = 0; s < 20; ++s) SetSeen(0, s, {0});
  SetSeen(0, 1, {1, 2, 3});
  OpenMode(AppMode::CgGallery);
  HoverAt(SlotX(6), SlotY(6));
  // Slot 6 hovers as 7, and the point sampled at (163, 224) shows the glow rather than kFrame.
  EXPECT_EQ(Gallery()->hoveredSlot, 7);
  EXPECT_FALSE(Near(Px(158 + 5, 118 + 106), kFrame));  // slot 7's frame is the glow
  h.WritePng("extras_gallery_page1_hover.png");
}

}  // namespace
