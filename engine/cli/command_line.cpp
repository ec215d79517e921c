#include "cli/command_line.h"

namespace zephol {

namespace {

CommandLine usage_error(std::string message) {
  CommandLine c;
  c.mode = CommandLine::Mode::kUsageError;
  c.error = std::move(message);
  return c;
}

CommandLine parse_import(const std::vector<std::string>& args) {
  CommandLine c;
  c.mode = CommandLine::Mode::kImport;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const std::string& option, std::string& out) -> bool {
      if (a.rfind(option + "=", 0) == 0) {
        out = a.substr(option.size() + 1);
        return true;
      }
      if (a != option) return false;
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

}  // namespace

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
        if (a.size() > 6) c.http_address = a.substr(7);
        else if (i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0) c.http_address = args[++i];
      } else if (a == "--token-file" || a.rfind("--token-file=", 0) == 0) {
        if (a.size() > 12) c.token_file = a.substr(13);
        else if (i + 1 < args.size()) c.token_file = args[++i];
        else return usage_error("--token-file needs a path");
      }
    }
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
  if (first == "init" || first == "bridge") {
    if (args.size() > 1) return usage_error(first + " takes no arguments, got: " + args[1]);
    c.mode = first == "init" ? CommandLine::Mode::kInit : CommandLine::Mode::kBridge;
    c.explicit_bridge = first == "bridge";
    return c;
  }
  return usage_error("unknown argument: " + first);
}

std::string usage_text(const std::string& program) {
  return "usage: " + program + " [bridge | serve [--http [HOST:]PORT] | init | import <path> [options] |\n"
         "        --help | --version]\n"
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
         "      --token-file PATH use the token in PATH (a file only you may read, mode 600)\n"
         "  init              create your identity space and make it the active space\n"
         "  import <path>     bring a memory along from another tool:\n"
         "      --space ID        the space to import into (default: the active space)\n"
         "      --format FORMAT   mcp-memory-jsonl (a memory file of JSON lines) or\n"
         "                        markdown-folder (a folder of notes); default: a folder is\n"
         "                        read as notes, a file as a memory file\n"
         "      --dry-run         report what would be imported and write nothing\n"
         "  --help            this text\n"
         "  --version         the engine's version\n"
         "\n"
         "Data lives in ~/.zephol (or $ZEPHOL_DIR).\n";
}

std::string terminal_hint(const std::string& program) {
  return "This is the desktop app's bridge: it reads JSON-line requests on standard input.\n"
         "To start the MCP server for an AI tool, run '" + program + " serve'; for all modes,\n"
         "'" + program + " --help'. Press Ctrl-D to quit.\n";
}

}  // namespace zephol
