// The movie screen: one movie over the game's picture, from the start position to its end or the first click, then
// back to the script. The App keeps one object per movie mode and releases it through Close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/sound/movie_ahead.h"
#include "screens/screen.h"

namespace plat {
class MoviePlayer;
}

class MovieScreen final : public Screen {
 public:
  MovieScreen(plat::Window* parent, void* instance, const char* fileName, int32_t startPosition);
  ~MovieScreen() override;

  void Update(plat::Window* window) override;
  // Stops and closes the movie if one is open; the App calls it before deleting the object.
  void Close();

  std::string path;  // the current directory, "\" and the file name
  plat::Window* parent = nullptr;
  void* instance = nullptr;
  std::unique_ptr<plat::MoviePlayer> movieWindow;  // null when no movie is open
  int32_t length = 0;
  int32_t startPosition = 0;

 private:
  void CreateMovieWindow();
  void CheckEnd();
  void CloseMovieWindow(bool pauseBetween);
};
