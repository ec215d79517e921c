// The native window (WebKitGTK) that shows the interface. Built only with WebKitGTK;
// without it, or without a display, create() gives nothing and the shell opens the
// default browser instead.
//
// The window stays on the shell's own origin: any other address the page tries to
// open (a link, a new window) goes to the system's default handler when it is a web,
// mail or telephone address, and nowhere otherwise.
#pragma once

#include <memory>
#include <string>

#include "util/json.h"

namespace zephol::shell {

class Window {
 public:
  virtual ~Window() = default;

  // Shows `url` and runs the event loop until the window is closed or quit() is called.
  virtual void run(const std::string& url, const std::string& origin) = 0;
  // Thread-safe: ends run().
  virtual void quit() = 0;
  // Thread-safe: raises the window.
  virtual void present() = 0;
  // Thread-safe: a native open or save dialog over the window (see native_file_dialog);
  // blocks the caller until the user chooses. null when cancelled.
  virtual ojson file_dialog(const ojson& args) = 0;

  // A window, or nullptr when the build has no WebKitGTK or no display can be opened.
  static std::unique_ptr<Window> create();
};

// Opens an address with the system's default handler (xdg-open), without waiting.
bool open_with_default_handler(const std::string& url);

}  // namespace zephol::shell
