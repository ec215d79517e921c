/*
 * Turns the process arguments into one CommandLine value and builds the texts that describe those
 * arguments. parse_command_line looks at the first argument and either fills the result itself or
 * hands the whole list to parse_import or parse_memory_command. A bad argument comes back as a
 * value in mode kUsageError with its message, so the caller tests the mode rather than catching
 * anything. The memory commands live in one table, which decides both which words are recognised
 * and what their usage and help say. Nothing here prints or runs a command.
 */
#include "cli/command_line.h"

#include <algorithm>

namespace zephol {

namespace {

// Starts from a fresh CommandLine, so options parsed before the mistake do not survive into the
// result.
CommandLine usage_error(std::string message) {
  CommandLine c;
  c.mode = CommandLine::Mode::kUsageError;
  c.error = std::move(message);
  return c;
}

// Expects args[0] to be the word import and reads from index 1. Options and the path may come in
// either order.
CommandLine parse_import(const std::vector<std::string>& args) {
  CommandLine c;
  c.mode = CommandLine::Mode::kImport;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Matches one option in both spellings, "--space=x" and "--space x". The second form advances
    // i past the value, so the loop does not read it again as the path. The value is taken as it
    // stands, even when it begins with a dash.
    auto value = [&](const std::string& option, std::string& out) -> bool {
      if (a.rfind(option + "=", 0) == 0) {
        out = a.substr(option.size() + 1);
        return true;
      }
      if (a != option) return false;
      // The bool result already means matched or not matched, so a missing value leaves as a
      // thrown string, caught a few lines below and turned into a usage error.
      if (i + 1 >= args.size()) throw std::string(option + " needs a value");
      out = args[++i];
      return true;
    };
    try {
      if (value("--space", c.space_id) || value("--format", c.format)) continue;
    } catch (const std::string& message) {
      return usage_error(message);
    }
    if (a == "--dry-run") {
      // A lone "-" is let through as a path; other words with a leading dash are refused, so a
      // mistyped option is not taken for a file name.
      c.dry_run = true;
    } else if (a.rfind("-", 0) == 0 && a != "-") {
      return usage_error("unknown option for import: " + a);
    } else if (c.path.empty()) {
      c.path = a;
    } else {
      return usage_error("import takes one path, got also: " + a);
    }
  }
  if (c.path.empty()) return usage_error("import needs a path");
  return c;
}

// One row per memory command. An empty args means the usage line shows no argument. The summary
// has no line break because help_text adds it, while details must end with one because
// command_help continues directly after it.
struct MemoryCommandText {
  const char* name;
  const char* args;     // after the name, in the usage line
  const char* summary;  // one line for --help
  const char* details;  // the command's own --help, after its usage line
};

// A new row is enough for the word to be recognised and listed in the full help. Checks on its
// arguments go by name in parse_memory_command, and the short list in usage_text is written out
// separately.
const MemoryCommandText kMemoryCommands[] = {
    {"find", "QUERY...", "entry search: the entities matching a query (as the find tool)",
     "Prints up to 5 entry Cards matching the query, as the MCP tool find answers.\n"},
    {"recall", "[TOPIC...]", "what the memory holds about a topic; no topic: what is open",
     "Prints the briefing the MCP tool recall answers: a why-question traces the reasoning,\n"
     "'open' or 'blockers' lists what is stuck, 'conflict' the contradictions, no topic\n"
     "what is open now, anything else an entity search.\n"},
    {"status", "", "the space's commit count, memory quality, blockers and head",
     "Prints the status record of the space, as the MCP tool status answers.\n"},
    {"spaces", "", "every local space, with the active one marked",
     "Lists the local spaces, as the MCP tool spaces answers.\n"},
    {"log", "[N]", "the space's newest N commits (default 10)",
     "Prints one line per commit, newest first: id, time, author and subject.\n"},
    {"sync", "[sync|pull|push]", "pull and push the space's team remote",
     "Pulls, then pushes (sync, the default), or only pulls or pushes, as the MCP tool sync.\n"},
};

// Returns a pointer into the static table, valid for the whole run, or nullptr for a word that is
// not a memory command; parse_command_line uses that as its test.
const MemoryCommandText* memory_command_text(const std::string& name) {
  for (const auto& c : kMemoryCommands)
    if (name == c.name) return &c;
  return nullptr;
}

CommandLine parse_memory_command(const std::vector<std::string>& args) {
  CommandLine c;
  c.mode = CommandLine::Mode::kMemory;
  c.command = args[0];
  // Keeps the command name in the error, so the caller can tell which command's usage the mistake
  // belongs to.
  auto fail = [&c](std::string message) {
    CommandLine e = usage_error(std::move(message));
    e.command = c.command;
    return e;
  };
  bool options_done = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Plain words, a lone "-" and everything after "--" are collected in order. So "find --
    // --json" searches for the text --json instead of switching the output.
    if (options_done || a == "-" || a.rfind("-", 0) != 0) {
      c.words.push_back(a);
    } else if (a == "--") {
      options_done = true;
    } else if (a == "--help" || a == "-h") {
      c.command_help = true;
    } else if (a == "--json") {
      c.json = true;
    } else if (a == "--space" || a.rfind("--space=", 0) == 0) {
      if (c.command == "spaces") return fail("spaces lists every space; it takes no --space");
      // "--space" is 7 characters, so a longer match holds an equals sign and its value starts at
      // 8. "--space=" yields an empty value, which the check below refuses.
      if (a.size() > 7) {
        c.space_id = a.substr(8);
      } else if (i + 1 < args.size()) {
        c.space_id = args[++i];
      } else {
        return fail("--space needs a space id");
      }
      if (c.space_id.empty()) return fail("--space needs a space id");
    } else {
      return fail("unknown option for " + c.command + ": " + a);
    }
  }
  // Help skips the checks on words, so "find --help" works without a query. An unknown option
  // still fails, since the loop has read all arguments by now.
  if (c.command_help) return c;
  const std::string& cmd = c.command;
  if (cmd == "find" && c.words.empty()) return fail("find needs a query");
  if ((cmd == "status" || cmd == "spaces") && !c.words.empty())
    return fail(cmd + " takes no arguments, got: " + c.words[0]);
  if (cmd == "log") {
    if (c.words.size() > 1) return fail("log takes one number, got also: " + c.words[1]);
    if (!c.words.empty()) {
      const std::string& n = c.words[0];
      // The six-digit limit keeps std::stoi within int: 999999 is the largest number accepted.
      // "000" passes the digit test but is refused as zero, and the word itself stays in words as
      // text.
      bool digits = !n.empty() && n.size() <= 6 &&
                    std::all_of(n.begin(), n.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
      if (!digits || std::stoi(n) == 0) return fail("log wants a number of commits, got: " + n);
    }
  }
  if (cmd == "sync") {
    if (c.words.size() > 1) return fail("sync takes one mode, got also: " + c.words[1]);
    if (!c.words.empty() && c.words[0] != "sync" && c.words[0] != "pull" && c.words[0] != "push")
      return fail("sync wants sync, pull or push, got: " + c.words[0]);
  }
  return c;
}

}  // namespace

// For log this gives "usage: <program> log [N] [--space ID] [--json]". A name outside the table
// gets the general usage instead.
std::string command_usage(const std::string& program, const std::string& command) {
  const MemoryCommandText* c = memory_command_text(command);
  if (!c) return usage_text(program);
  std::string args = c->args;
  return "usage: " + program + " " + c->name + (args.empty() ? "" : " " + args) +
         (command == "spaces" ? "" : " [--space ID]") + " [--json]\n";
}

std::string command_help(const std::string& program, const std::string& command) {
  const MemoryCommandText* c = memory_command_text(command);
  if (!c) return help_text(program);
  return command_usage(program, command) + "\n" + c->details +
         "\n"
         "options:\n" +
         (command == "spaces" ? ""
                              : "  --space ID   the space to read (default: the desktop's active "
                                "space)\n") +
         "  --json       the structured answer as JSON instead of text\n"
         "  --help       this text\n"
         "\n"
         "exit status: 0 answered, 1 the memory could not answer (an unknown space, a\n"
         "failed read or sync), 2 a usage error.\n";
}

// Expects the arguments without the program name. An empty list returns the default CommandLine.
CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine c;
  if (args.empty()) return c;
  const std::string& first = args[0];
  if (first == "serve" || first == "--mcp") {
    c.mode = CommandLine::Mode::kMcp;
    // AI tools may pass more; what is not ours is ignored.
    for (size_t i = 1; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "--http" || a.rfind("--http=", 0) == 0) {
        c.http = true;
        // The address is optional, so the next argument is taken only if it has no leading dash:
        // in "serve --http --token-file f" the address stays empty and --token-file is still read
        // as an option.
        if (a.size() > 6) c.http_address = a.substr(7);
        else if (i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0) c.http_address = args[++i];
      } else if (a == "--token-file" || a.rfind("--token-file=", 0) == 0) {
        if (a.size() > 12) c.token_file = a.substr(13);
        else if (i + 1 < args.size()) c.token_file = args[++i];
        else return usage_error("--token-file needs a path");
      }
    }
    // Tested after the loop, so --token-file may stand before --http.
    if (!c.token_file.empty() && !c.http) return usage_error("--token-file goes with --http");
    return c;
  }
  if (first == "--help" || first == "-h" || first == "help") {
    c.mode = CommandLine::Mode::kHelp;
    return c;
  }
  if (first == "--version" || first == "-V" || first == "version") {
    c.mode = CommandLine::Mode::kVersion;
    return c;
  }
  if (first == "import") return parse_import(args);
  if (memory_command_text(first)) return parse_memory_command(args);
  if (first == "init" || first == "bridge") {
    if (args.size() > 1) return usage_error(first + " takes no arguments, got: " + args[1]);
    c.mode = first == "init" ? CommandLine::Mode::kInit : CommandLine::Mode::kBridge;
    // Tells a typed "bridge" from an empty argument list, which has already returned above.
    c.explicit_bridge = first == "bridge";
    return c;
  }
  return usage_error("unknown argument: " + first);
}

std::string usage_text(const std::string& program) {
  return "usage: " + program + " [bridge | serve [--http [HOST:]PORT] | init | import <path> [options] |\n"
         "        find | recall | status | spaces | log | sync | --help | --version]\n"
         "Run '" + program + " --help' for what each mode does.\n";
}

std::string help_text(const std::string& program) {
  return "ZEPHOL engine " + std::string(kEngineVersion) +
         ": a personal, local-first long-term memory.\n"
         "\n"
         "usage: " + program + " [mode]\n"
         "\n"
         "modes:\n"
         "  (none), bridge    the desktop app's bridge: JSON-line requests on standard input,\n"
         "                    responses on standard output (the desktop starts it)\n"
         "  serve, --mcp      the MCP server over standard input and output (AI tools start it)\n"
         "      --http [HOST:]PORT  serve MCP over Streamable HTTP instead, on a loopback\n"
         "                        address (127.0.0.1 by default; port 0 or none: a free one);\n"
         "                        prints the address and a bearer token for this run\n"
         "      --token-file PATH\n"
         "                        use the token in PATH (a file only you may read, mode 600)\n"
         "  init              create your identity space and make it the active space\n"
         "  import <path>     bring a memory along from another tool:\n"
         "      --space ID        the space to import into (default: the active space)\n"
         "      --format FORMAT   mcp-memory-jsonl (a memory file of JSON lines) or\n"
         "                        markdown-folder (a folder of notes); default: a folder is\n"
         "                        read as notes, a file as a memory file\n"
         "      --dry-run         report what would be imported and write nothing\n"
         "\n"
         "the memory in the terminal (each takes --json and --help, all but spaces --space ID;\n"
         "exit status 0 answered, 1 the memory could not answer, 2 a usage error):\n" +
         [] {
           std::string lines;
           for (const auto& c : kMemoryCommands) {
             std::string head = std::string("  ") + c.name + " " + c.args;
             // Pads the name and arguments to column 24 so the summaries line up, with at least
             // one space after a longer head. "  sync [sync|pull|push]" is 23 characters and just
             // fits.
             head.resize(std::max<size_t>(head.size() + 1, 24), ' ');
             lines += head + c.summary + "\n";
           }
           return lines;
         }() +
         "\n"
         "  --help            this text\n"
         "  --version         the engine's version\n"
         "\n"
         "Data lives in ~/.zephol (or $ZEPHOL_DIR).\n";
}

// Builds the text only; whether standard input is a terminal is not tested here.
std::string terminal_hint(const std::string& program) {
  return "This is the desktop app's bridge: it reads JSON-line requests on standard input.\n"
         "To start the MCP server for an AI tool, run '" + program + " serve'; for all modes,\n"
         "'" + program + " --help'. Press Ctrl-D to quit.\n";
}

}  // namespace zephol
