/*
 * Keeps a table from command name to a function answering JSON text, and fills it with the shell's
 * commands. Functions that return a JSON value are wrapped to serialise their result, so there is
 * a single form to run. A call looks up the name, checks the shape of the arguments, then runs the
 * body directly or under one shared mutex, as chosen at registration. The table itself has no
 * lock, so registration must be complete before other threads dispatch.
 */
#include "app/commands.h"

#include "app/cloud_commands.h"
#include "app/pending_souls.h"
#include "app/read_pack.h"
#include "app/show_in_folder.h"
#include "connect/connector.h"
#include "sidecar/sidecar_state.h"

namespace zephol::shell {

void CommandRouter::add(const std::string& name, Command command, bool concurrent) {
  add_text(
      name,
      [command = std::move(command)](const ojson& args) { return dump_compact(command(args)); },
      concurrent);
}

void CommandRouter::add_text(const std::string& name, TextCommand command, bool concurrent) {
  // Assignment replaces an entry of the same name, so the last registration wins.
  commands_[name] = Entry{std::move(command), concurrent};
}

ojson CommandRouter::dispatch(const std::string& name, const ojson& args) const {
  // Even a command added with add goes through text here: its value is serialised and then parsed
  // back.
  return ojson::parse(dispatch_text(name, args));
}

std::string CommandRouter::dispatch_text(const std::string& name, const ojson& args) const {
  auto it = commands_.find(name);
  if (it == commands_.end()) throw UnknownCommand(name);
  if (!args.is_null() && !args.is_object())
    throw CommandError("invalid arguments for command " + name + ": expected an object");
  // One arm is a temporary, so the whole expression yields a temporary; binding it to this
  // reference keeps it alive until the command returns.
  const ojson& given = args.is_null() ? ojson::object() : args;
  if (it->second.concurrent) return it->second.command(given);
  // Held for the whole body, serialising included, so a slow serial command delays the serial ones
  // after it.
  MutexLock guard(serial_);
  return it->second.command(given);
}

std::string text_arg(const ojson& args, const std::string& key, const std::string& command) {
  auto it = args.find(key);
  if (it == args.end())
    throw CommandError("invalid arguments for command " + command + ": missing key '" + key +
                       "'");
  if (!it->is_string())
    throw CommandError("invalid arguments for command " + command + ": '" + key +
                       "' must be a text");
  return it->get<std::string>();
}

// The lambdas copy the struct of pointers, so the services behind them must outlive the router's
// use.
void register_commands(CommandRouter& router, AppServices s) {
  router.add_text(
      "call_sidecar",
      [s](const ojson& args) {
        std::string method = text_arg(args, "method", "call_sidecar");
        ojson params = args.contains("params") ? args["params"] : ojson();
        try {
          return s.sidecar->call_text(method, params);
        } catch (const std::exception& e) {
          // Whatever the sidecar throws becomes the one exception type that stands for a failed
          // command, with its text kept.
          throw CommandError(e.what());
        }
      },
      /*concurrent=*/true);

  router.add("read_pack_b64", [](const ojson& args) {
    return ojson(read_pack_b64(text_arg(args, "path", "read_pack_b64")));
  });

  router.add("native_connect", [s](const ojson& args) {
    return s.connector->inject_connection(text_arg(args, "toolName", "native_connect"));
  });
  router.add("native_connect_all", [s](const ojson&) { return s.connector->connect_all(); });
  router.add("native_check_connection", [s](const ojson& args) {
    return s.connector->check_connection(text_arg(args, "toolName", "native_check_connection"));
  });
  router.add("native_disconnect", [s](const ojson& args) {
    return s.connector->disconnect_connection(text_arg(args, "toolName", "native_disconnect"));
  });

  router.add("take_pending_souls", [s](const ojson&) { return ojson(s.souls->take()); });

  // May wait a moment for the file manager's answer; nothing shared is touched.
  router.add(
      "show_in_folder",
      [](const ojson& args) {
        show_in_folder(text_arg(args, "path", "show_in_folder"));
        return ojson();
      },
      /*concurrent=*/true);

  // Without a client these names stay out of the table, and calling one throws UnknownCommand.
  if (s.cloud) register_cloud_commands(router, s.cloud);

  // The dialog waits for the user, so it must not hold up the other serial commands.
  router.add(
      "native_file_dialog",
      [s](const ojson& args) -> ojson {
        if (!s.file_dialog)
          throw CommandError("Native file dialogs are not available outside the app window");
        // A missing mode is passed on as it is, but a null one is refused by text_arg.
        if (args.contains("mode")) {
          std::string mode = text_arg(args, "mode", "native_file_dialog");
          if (mode != "open" && mode != "save")
            throw CommandError(
                "invalid arguments for command native_file_dialog: 'mode' must be \"open\" or "
                "\"save\"");
        }
        return s.file_dialog(args);
      },
      /*concurrent=*/true);
}

}  // namespace zephol::shell
