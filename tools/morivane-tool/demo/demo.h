// The demo game generator: every area of the data files has its own source file that adds its files to a DemoGame,
// using the small helpers below (pictures, labelled cell sheets, tones, scripts from assembler text).
//
// To add files, write them in the area's file (or a new file with a new Add... function listed in kAreas of
// demo_command.cpp). The player tour is demo/tour.txt at the top of the tree.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace demo {

// A picture being drawn: 0xAARRGGBB, row-major, top row first.
struct Canvas {
  Canvas(int w, int h, uint32_t fill = 0xFF000000u) : width(w), height(h), argb(size_t(w) * size_t(h), fill) {}
  uint32_t& At(int x, int y) { return argb[size_t(y) * size_t(width) + size_t(x)]; }
  void FillRect(int x, int y, int w, int h, uint32_t colour);  // clipped to the canvas
  int width, height;
  std::vector<uint32_t> argb;
};

// A fully transparent pixel of an alpha picture: the key colour with alpha 0.
inline constexpr uint32_t kTransparent = 0x0000FF00u;

// Opaque picture: 24-bit BMP. The key colour (0,255,0) never appears: such a pixel is written as (0,254,0).
std::vector<uint8_t> EncodeBmp24(const Canvas& c);
// Alpha picture: 32-bit BMP, straight alpha; every alpha-0 pixel is written as the bytes 00 FF 00 00.
std::vector<uint8_t> EncodeBmp32(const Canvas& c);
// 8-bit palettised picture with a full 256-entry palette of 0xRRGGBB (masks: a grey ramp).
std::vector<uint8_t> EncodeBmp8(int w, int h, const std::vector<uint8_t>& indexes,
                                const std::array<uint32_t, 256>& rgb);
// Opaque picture, palettised when it has at most 256 colours (bulky art stays small and quick to pack), else 24-bit.
std::vector<uint8_t> EncodeOpaque(const Canvas& c);

// Draws UTF-8 text with the FreeType glyph source (Gothic face, `height` pixels), its top-left at (x, y), in an
// opaque colour 0xRRGGBB; the glyphs' grey levels blend over what is there. Returns the pen's advance in pixels.
int DrawLabel(Canvas& c, int x, int y, std::string_view utf8, int height, uint32_t rgb);

// Small digits for counters and dates: whether pixel (col, row) of digit d (0-9) is ink in a 5 x 7 grid.
bool DigitInk(int d, int col, int row);
// Digit d drawn from the 5 x 7 grid at (x, y), each grid pixel sx x sy; `turned` draws it a quarter turn to the
// left (7 wide, 5 tall), for numbers read from the bottom up.
void DrawDigit(Canvas& c, int x, int y, int d, uint32_t argb, int sx = 1, int sy = 1, bool turned = false);

// Painting helpers for the demo's art. Colours are 0xAARRGGBB; painting lays the colour over what is there by its
// alpha (over a transparent pixel it is taken as it is), so shapes built of layers stay soft at their edges.
uint32_t MixColour(uint32_t a, uint32_t b, double t);  // a at t = 0, b at t = 1, every channel including alpha
void Paint(Canvas& c, int x, int y, uint32_t argb);
// Top-to-bottom gradient over (x, y, w, h) in `steps` flat bands (bands keep a picture within a 256-colour palette).
void Gradient(Canvas& c, int x, int y, int w, int h, uint32_t top, uint32_t bottom, int steps = 24);
void Ellipse(Canvas& c, double cx, double cy, double rx, double ry, uint32_t argb);  // soft one-pixel rim
void RoundRect(Canvas& c, int x, int y, int w, int h, int radius, uint32_t argb);
void Polygon(Canvas& c, const std::vector<std::pair<double, double>>& points, uint32_t argb);  // even-odd fill
void Line(Canvas& c, double x0, double y0, double x1, double y1, double width, uint32_t argb);
// Text painted with its glyphs' grey levels as alpha (real type, for titles, names and captions); returns the advance.
int StampText(Canvas& c, int x, int y, std::string_view utf8, int height, uint32_t argb);
// The advance of a text at a height, without drawing it.
int TextWidth(std::string_view utf8, int height);
// Every text drawn into a picture so far (DrawLabel and StampText), in order, for the check that no picture shows a
// file name or another debug label.
const std::vector<std::string>& DrawnTexts();

// The places of the story, drawn opaque at any size (scenery.cpp); `seed` varies the scatter of windows and flakes.
enum class Place { SnowyStreet, Park, Room, Station, NightSky };
Canvas Scenery(Place place, int w, int h, uint32_t seed);
// A person's palette (0xRRGGBB): hair, skin, coat, eyes, scarf, and whether the hair is long.
struct Look {
  uint32_t hair, skin, coat, eyes, accent;
  bool longHair;
};
Look LookOf(const std::string& code);  // by the three-letter character code
// A figure whose face fills the face cell (x, y, w, h) of its body picture, drawn with its body's top-left at
// (ox, oy): pose 0-3 (coat shade, arm), expression 0-9 (calm, smile, sad, surprised, angry, eyes closed, then the
// first four blushing). `headOnly` draws the head alone, for the face sheets.
void DrawFigure(Canvas& c, const Look& look, int faceX, int faceY, int cellW, int cellH, int pose, int expression,
                int ox, int oy, bool headOnly);
// Opaque art reduced to at most 256 colours (the fullest colour buckets), so it is stored palettised.
void ReduceTo256(Canvas& c);

// An Ogg Vorbis file of a sine tone: `hz` (a whole number of periods fits `seconds`, so a loop has no seam), the
// rate and channel count of the file, a soft attack and release unless `loop`.
std::vector<uint8_t> Tone(double hz, double seconds, int rate, int channels, bool loop);
// An Ogg Vorbis file of interleaved samples in [-1, 1].
std::vector<uint8_t> EncodeVorbis(const std::vector<float>& interleaved, int rate, int channels);

// A stored script (assembled, every byte complemented) from the assembler's text form; throws on an error.
std::vector<uint8_t> Script(std::string_view assemblerText);

// The story's scripts, one assembler text file each under demo/scripts/ ("NAME.txt" for script\NAME), built in.
struct StoryScriptText {
  const char* name;
  std::string_view text;
};
const std::vector<StoryScriptText>& StoryScriptTexts();

// Where a file goes: the folders of the resource kinds (each packed into its archive) or the game folder itself.
enum class Folder { Script, Bmp, Chara, Voice, Bgm, Se, System, Game };

class DemoGame {
 public:
  // Names are ASCII file names; a second file of the same name without case throws.
  void Add(Folder folder, const std::string& name, std::vector<uint8_t> bytes);
  // Every file by folder and name; a file whose bytes the keeper took holds none here.
  const std::map<Folder, std::map<std::string, std::vector<uint8_t>>>& Files() const { return files_; }
  // The bytes of a file made earlier (its name found without case), asked back from the keeper when it took them;
  // nullopt when there is no such file.
  std::optional<std::vector<uint8_t>> Read(Folder folder, const std::string& name) const;

  // Where the generator puts files as they come, so that it packs them while the areas go on drawing and need not
  // hold every picture at once. `take` sees each file once it is held and may move its bytes out (then `read` gives
  // them back on request).
  struct Keeper {
    std::function<void(Folder, const std::string&, std::vector<uint8_t>&)> take;
    std::function<std::vector<uint8_t>(Folder, const std::string&)> read;
  };
  void KeepWith(Keeper keeper) { keeper_ = std::move(keeper); }

 private:
  std::map<Folder, std::map<std::string, std::vector<uint8_t>>> files_;
  std::set<std::pair<Folder, std::string>> taken_;
  Keeper keeper_;
};

// The areas, one source file each.
void AddSystemPictures(DemoGame& game);   // system\ (system_pictures.cpp)
void AddSounds(DemoGame& game);           // bgm\, se\, voice\ (sounds.cpp)
void AddStoryScripts(DemoGame& game);     // script\: the story, from demo/scripts/ (story_scripts.cpp)
void AddWindowIcons(DemoGame& game);      // the click-wait mark, the system icons and their sound (window_icons.cpp)
void AddTitleScreens(DemoGame& game);     // logos, warning, title: pictures and music (title_screens.cpp)
void AddInterfaceSounds(DemoGame& game);  // every interface sound of section 7 (interface_sounds.cpp)
void AddSetPieces(DemoGame& game);        // the scripted sequences' files, 0206-02-00.s (set_pieces.cpp)
void AddStoryPictures(DemoGame& game);    // bmp\ masks, event pictures, demo backgrounds (story_pictures.cpp)
void AddCharacters(DemoGame& game);       // chara\ bodies and face sheets (characters.cpp)
void AddStorySounds(DemoGame& game);      // music, story effects, demo voices (story_sounds.cpp)
void AddMovies(DemoGame& game);           // the two movies in the game folder (movies.cpp)
// The staff roll, the ending script, the script check and its stubs (ending_and_script_check.cpp);
// it runs last, as it writes stubs only for the listed scripts that no other area wrote.
void AddEndingAndScriptCheck(DemoGame& game);

// An 800x600, 3 s MPEG movie of snow falling over `background` (0xRRGGBB) with `caption` fading in, with a tone;
// `name` names it in errors.
std::vector<uint8_t> DemoMovie(const std::string& name, const std::string& caption, uint32_t background, double toneHz);
void AddMenuAndBacklog(DemoGame& game);  // system menu, exit panels, backlog, their sounds (menu_backlog.cpp)
// The extras' pictures, thumbnails and scene scripts (extras.cpp); after the areas whose pictures the
// thumbnails reduce.
void AddExtras(DemoGame& game);
// save\Config.dat with every flag set: all endings, scenes, named pictures, choices and messages seen.
std::vector<uint8_t> AllSeenSettings();

// The settings screen and voice page pictures and the sample voices (settings_pages.cpp).
void AddSettingsPages(DemoGame& game);

void AddMenuAndBacklog(DemoGame& game);     // system menu, exit panels, backlog, their sounds (menu_backlog.cpp)
void AddSaveLoadPictures(DemoGame& game);   // save and load screens, quick panels (save_load.cpp)
void AddChoiceAndBalloons(DemoGame& game);  // choice bars, balloon skins (choice_balloons.cpp)

}  // namespace demo
