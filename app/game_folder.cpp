// The check of a game folder's indispensable parts.
#include "app/game_folder.h"

std::string NoGameIn(plat::Files& files) {
  std::string missing;
  const std::string dir = files.CurrentDirectory();
  for (const char* part : {"script", "system"}) {
    // The backslash is added only when missing, so "C:\game" gives "C:\game\script", "C:\" gives
    // "C:\script" and an empty folder gives "\script".
    const std::string base = dir + (dir.empty() || dir.back() != '\\' ? "\\" : "") + part;
    if (files.Probe(base + ".dat") == plat::PathKind::File) continue;
    if (files.Probe(base) == plat::PathKind::Directory) continue;
    // With both parts absent the list reads "script.dat or script/ and system.dat or system/".
    if (!missing.empty()) missing += " and ";
    missing += std::string(part) + ".dat or " + part + "/";
  }
  if (missing.empty()) return {};
  return "no game in " + files.HostPath(dir) + ": " + missing + " missing";
}
