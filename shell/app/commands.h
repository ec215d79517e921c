// The command table of the desktop shell: the named commands the interface calls (over
// the loopback host), each taking the JSON object of its arguments and answering a
// JSON value or failing with a text the interface shows.
//
// call_sidecar runs concurrently (the engine process manager orders the exchanges);
// every other command runs one at a time, as they would on a window's main thread.
// Built (add) on one thread before the host serves; dispatch() then from any thread.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "util/json.h"
#include "util/mutex.h"

namespace zephol::shell {

class SidecarState;
class PendingSouls;
class Connector;
class WorkspaceClient;

// A command that failed; what() is the text for the interface.
class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& text) : std::runtime_error(text) {}
};

// A name that is not in the table.
class UnknownCommand : public std::runtime_error {
 public:
  explicit UnknownCommand(const std::string& name)
      : std::runtime_error("Unknown command: " + name) {}
};

class CommandRouter {
 public:
  using Command = std::function<ojson(const ojson& args)>;
  // A command whose answer is already JSON text (passed on without parsing).
  using TextCommand = std::function<std::string(const ojson& args)>;

  void add(const std::string& name, Command command, bool concurrent = false);
  void add_text(const std::string& name, TextCommand command, bool concurrent = false);
  bool has(const std::string& name) const { return commands_.count(name) > 0; }

  // Runs a command with its arguments object (null counts as {}). Throws CommandError
  // (the command's failure, or arguments of the wrong shape) or UnknownCommand.
  ojson dispatch(const std::string& name, const ojson& args) const EXCLUDES(serial_);
  // The same answer as compact JSON text.
  std::string dispatch_text(const std::string& name, const ojson& args) const EXCLUDES(serial_);

 private:
  struct Entry {
    TextCommand command;
    bool concurrent;
  };
  std::map<std::string, Entry> commands_;  // filled before any dispatch
  mutable Mutex serial_;                   // held while a command that is not concurrent runs
};

// What the commands reach.
struct AppServices {
  SidecarState* sidecar = nullptr;
  PendingSouls* souls = nullptr;
  const Connector* connector = nullptr;
  WorkspaceClient* cloud = nullptr;  // the hosted-workspace commands need it
  // The native open/save dialog; empty when there is no native window.
  std::function<ojson(const ojson& args)> file_dialog;
};

// call_sidecar, read_pack_b64, native_connect, native_connect_all,
// native_check_connection, native_disconnect, take_pending_souls, native_file_dialog,
// show_in_folder and (with a workspace client) the cloud_* commands.
void register_commands(CommandRouter& router, AppServices services);

// Argument helpers for command bodies: throw CommandError naming the key.
std::string text_arg(const ojson& args, const std::string& key, const std::string& command);

}  // namespace zephol::shell
