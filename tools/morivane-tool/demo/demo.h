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
#include <string>
#include <string_view>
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

// A sheet of w x h cut into cellW x cellH cells, each a solid colour from `colours` (in turn) with a 1-pixel darker
// border and the label "<prefix><n>" (n from 0, row by row) in its top-left corner.
Canvas LabelledCells(int w, int h, int cellW, int cellH, const std::vector<uint32_t>& colours, std::string_view prefix);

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
  const std::map<Folder, std::map<std::string, std::vector<uint8_t>>>& Files() const { return files_; }
  // Called with each file once it is held (its bytes stay where they are, unchanged): the generator starts packing
  // while the areas go on drawing.
  void OnAdd(std::function<void(Folder, const std::vector<uint8_t>&)> hook) { onAdd_ = std::move(hook); }

 private:
  std::map<Folder, std::map<std::string, std::vector<uint8_t>>> files_;
  std::function<void(Folder, const std::vector<uint8_t>&)> onAdd_;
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

// An 800x600, 3 s MPEG movie whose frames show `name` and their number over `background` (0xRRGGBB), with a tone.
std::vector<uint8_t> DemoMovie(const std::string& name, uint32_t background, double toneHz);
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
