// Built without WebKitGTK: there is no native window.
#include "host/window.h"

namespace zephol::shell {

std::unique_ptr<Window> Window::create() { return nullptr; }

}  // namespace zephol::shell
