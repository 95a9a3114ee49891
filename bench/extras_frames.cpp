// Benchmark: frames of the extras (the screen's Update and App::Redraw) as ratios to one memcpy of the 800x600 frame
// measured in the same run. Goals: a gallery frame whose hovered slot changes at most 8x, a 1024x768 drag frame at
// most 2x, an unchanged music room frame at most 0.05x.
#include <cstdio>
#include <cstring>

#include "bench/frame_bench.h"
#include "engine/runtime/settings.h"
#include "screens/cg_gallery_screen.h"
#include "screens/music_room_screen.h"

namespace {

using bench::Put;
constexpr int kW = bench::kFrameW, kH = bench::kFrameH;

}  // namespace

int main() {
  auto host = bench::StartProgram(true);  // the hover sound's file is missing here; its box is not printed
  theSettings.bgmOff = 1;
  std::memset(theSettings.cgSeen, 1, sizeof theSettings.cgSeen);

  bench::FrameTable table(40);
  const uint32_t start = host->clock.NowMs();

  // The gallery on its page, every slot seen, the pointer moving between two slots each frame.
  theApp->mode = AppMode::CgGallery;
  CgGalleryScreen gallery;
  gallery.Update(&host->window);  // state 0: entries made (the files are missing), then replaced
  Put(1, bench::NoisePicture(kW, kH, 1));
  Put(2, bench::NoisePicture(440, 226, 2, 30, true));
  Put(3, bench::NoisePicture(kW, kH, 3));
  Put(4, bench::NoisePicture(710, 424, 4, 0, true));
  Put(9, bench::NoisePicture(88, 11, 9, 30, true));
  gallery.state = 2;
  bool toggle = false;
  table.Row("Gallery, hovered slot changes", bench::Time([&] {
              host->clock.Set(start);
              toggle = !toggle;
              theMouseState->x = toggle ? 83 : 241;
              theMouseState->y = 167;
              gallery.Update(&host->window);
              theApp->Redraw();
            }),
            8.0);

  // The viewer dragging a 1024x768 picture.
  Put(5, bench::NoisePicture(1024, 768, 5));
  gallery.state = 6;
  gallery.largePicture = 1;
  gallery.viewX = gallery.viewY = 0;
  gallery.viewWidth = 800;
  gallery.viewHeight = 600;
  theMouseState->left = 1;
  table.Row("Gallery viewer, 1024x768 drag", bench::Time([&] {
              host->clock.Set(start);
              toggle = !toggle;
              theMouseState->x = toggle ? 300 : 400;
              theMouseState->y = toggle ? 200 : 300;
              gallery.Update(&host->window);
              theApp->Redraw();
            }),
            2.0);
  theMouseState->left = 0;
  host->window.SetCapture(false);

  // The music room's list with nothing changing.
  theApp->mode = AppMode::MusicRoom;
  MusicRoomScreen room;
  room.Update(&host->window);
  room.state = 2;
  theMouseState->x = 400;
  theMouseState->y = 590;
  room.Update(&host->window);
  table.Row("Music room, unchanged list", bench::Time([&] {
              host->clock.Set(start);
              room.Update(&host->window);
              theApp->Redraw();
            }),
            0.05);

  std::printf("%s: hover within 8x, drag within 2x, an unchanged list within 0.05x memcpy\n",
              table.met ? "met" : "NOT met");
  bench::EndProgram(9);
  return 0;
}
