// "Show in folder": opens the desktop's file manager at a folder, or at a file's folder
// with the file selected. Asks the file manager over D-Bus (org.freedesktop.FileManager1)
// when one answers on the session bus, else starts `xdg-open` with the folder as its one
// argument (no shell).
#pragma once

#include <chrono>
#include <string>

namespace zephol::shell {

// Throws CommandError when the path does not exist or no file manager could be started.
// `opener_grace` is how long xdg-open may take to report a failure; after that it counts
// as started (some openers stay until the file manager they started ends).
void show_in_folder(const std::string& path,
                    std::chrono::milliseconds opener_grace = std::chrono::seconds(5));

}  // namespace zephol::shell
