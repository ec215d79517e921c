// The base address of the hosted workspace: checked, kept in the shell's settings file
// under the data root, and overridable by ZEPHOL_CLOUD_URL. Reads may come from any
// thread (the settings file is replaced whole, never changed in place); the workspace
// client orders the writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zephol::shell {

// The checked form of an address the user typed: trimmed, without trailing "/".
// "https://<host>[:port][/path]" is accepted, "http://" only to 127.0.0.1, [::1] or
// localhost (the token must not cross a network in clear); "" means unset. Returns the
// reason it is refused as `error` otherwise.
struct CheckedAddress {
  std::string url;
  std::string error;  // empty when accepted
};
CheckedAddress check_base_address(const std::string& text);

class BaseAddressSetting {
 public:
  explicit BaseAddressSetting(std::filesystem::path settings_file);

  // ZEPHOL_CLOUD_URL when set (and acceptable), else the stored address; "" when none.
  std::string effective() const;
  // The address kept in the settings file ("" when none).
  std::string stored() const;
  // Writes the (already checked) address to the settings file atomically; "" removes it.
  // Other members of the file are kept. Throws zephol::Error when it cannot be written.
  void store(const std::string& url);

 private:
  std::filesystem::path file_;
};

}  // namespace zephol::shell
