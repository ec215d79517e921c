/*
 * Serves spaces and entities as readable resources, completes entity ids, and writes the prompts
 * that lead an assistant into the memory tools. A read strips the URI's prefix, percent-decodes
 * the rest and goes through the same cached retriever as the read tools. Space URIs name their
 * space, while entity URIs and completions depend on the session's default space. Prompts touch no
 * memory: they only compose a user message asking for tool calls. add_resources_and_prompts hooks
 * the functions into the server configuration, which has to happen before the server can offer
 * them.
 */
#include "mcp/resources.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/memory_repository.h"
#include "core/space_ids.h"
#include "mcp/read_tools.h"
#include "mcp/tools.h"
#include "service/spaces.h"
#include "util/text.h"

namespace zephol::mcp {

namespace {

// list_resources appends an encoded id to this prefix and read_resource strips it again, so both
// directions depend on the one constant.
constexpr const char* kSpacePrefix = "zephol://space/";
constexpr const char* kEntityPrefix = "zephol://entity/";
// The templates serve twice: they are listed to clients, and complete compares the client's
// reference with them as literal text, braces included.
constexpr const char* kEntityTemplate = "zephol://entity/{entity_id}";
constexpr const char* kEntityJsonTemplate = "zephol://entity/{entity_id}/json";
// Caps the values one completion returns; the count of matches goes on beyond it.
constexpr size_t kMaxCompletions = 100;

// Sorted so that the resource list and the "Available:" part of an error come in a stable order,
// whatever order the directories are found in.
std::vector<std::string> space_ids() {
  std::vector<std::string> ids;
  for (const auto& dir : local_space_dirs()) ids.push_back(space_id_or_dir_name(dir));
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Searching backwards from position 0 can match only at the start, so a long string is not scanned
// for later occurrences.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The card of one entity of the session's space; ResourceNotFound when there is none.
Card entity_card(const std::string& id, const std::string& session_key, const std::string& uri) {
  // An entity URI carries no space id, so the same URI can give different cards in two sessions
  // with different default spaces.
  std::string space_id = default_space(session_for(session_key));
  if (space_id.empty()) throw ResourceNotFound("No active Space for " + uri);
  MemoryRepository repo = MemoryRepository::open(space_id);
  // norm lets the URI hold an entity's name as well as its id. An unknown entity shows up as an
  // empty card list, which the next line turns into ResourceNotFound.
  RetrievalResult r = space_retriever(repo)->expand(norm(id));
  if (r.cards.empty()) throw ResourceNotFound("No entity '" + id + "' in Space '" + space_id + "'");
  // The result is local and about to be destroyed, so its first card is moved out instead of
  // copied.
  return std::move(r.cards.front());
}

// Wraps one text in the array form a resource read answers with. The text is sanitised because the
// JSON library's default dump throws on invalid UTF-8.
ojson text_contents(const std::string& uri, const char* mime, std::string text) {
  return ojson::array({ojson{{"uri", uri}, {"mimeType", mime}, {"text", sanitize_utf8(text)}}});
}

}  // namespace

// Percent-encodes byte by byte, leaving only letters, digits and "-_.~" as they are: "a b/c"
// becomes "a%20b%2Fc". A multi-byte UTF-8 character becomes one escape per byte, and uri_decode
// restores the same bytes.
std::string uri_encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned matters: a negative char would be undefined for std::isalnum and would give a
  // negative index from the shift below.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high four bits come first: a space is 0x20, so the digits are '2' and '0'.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Undoes uri_encode and accepts lower-case hex digits too. A "%" without two hex digits after it
// makes the whole text unreadable (nullopt) instead of being kept literally; a "+" stays a plus.
std::optional<std::string> uri_decode(const std::string& text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // The bounds checks turn a cut-off escape into -1 rather than reading past the end: for "ab%4"
    // hi is 4, lo is -1, and the result is nullopt.
    int hi = i + 1 < text.size() ? digit(text[i + 1]) : -1;
    int lo = i + 2 < text.size() ? digit(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) return std::nullopt;
    // For "%2F" this is 2 * 16 + 15 = 47, the slash.
    out += static_cast<char>(hi * 16 + lo);
    // Skips the two digits; the loop's own increment passes the "%".
    i += 2;
  }
  return out;
}

ojson list_resources(const std::string&) {
  ojson list = ojson::array();
  // The id is encoded in the URI and plain in the name, so an id with spaces or slashes survives
  // the round trip through read_resource.
  for (const auto& id : space_ids())
    list.push_back(ojson{{"uri", kSpacePrefix + uri_encode(id)},
                         {"name", id},
                         {"title", "Space " + id},
                         {"description", "What is open in the ZEPHOL Space '" + id +
                                             "' now: open questions and active blockers, as "
                                             "recall with an empty query briefs them."},
                         {"mimeType", "text/plain"}});
  return list;
}

ojson list_resource_templates() {
  return ojson::array(
      {ojson{{"uriTemplate", kEntityTemplate},
             {"name", "entity"},
             {"title", "Entity card"},
             {"description",
              "One entity of the active Space as its Card: every field and every link. "
              "entity_id is the entity's id (or its name)."},
             {"mimeType", "text/plain"}},
       ojson{{"uriTemplate", kEntityJsonTemplate},
             {"name", "entity-json"},
             {"title", "Entity card (JSON)"},
             {"description",
              "One entity of the active Space as its Card in JSON: id, label, type, layer, "
              "fields, stubs, flags, provenance, source, phase."},
             {"mimeType", "application/json"}}});
}

// Dispatches on the prefix, and each way of failing to find something ends in ResourceNotFound
// with the reason in its text.
ojson read_resource(const std::string& uri, const std::string& session_key) {
  if (starts_with(uri, kSpacePrefix)) {
    auto id = uri_decode(uri.substr(std::string(kSpacePrefix).size()));
    if (!id || id->empty())
      throw ResourceNotFound("Resource not found: " + uri);
    // The decoded id must equal a listed one exactly. Checking before answer_read gives the caller
    // the available names and keeps an unknown id from being opened as a space.
    auto ids = space_ids();
    if (std::find(ids.begin(), ids.end(), *id) == ids.end())
      throw ResourceNotFound("No Space named '" + *id + "'. Available: " +
                             (ids.empty() ? "(none)" : join(ids, ", ")));
    // Only the text is used, so the structured form is not asked for.
    ToolResult answer = answer_read(
        canonical_space_id(*id), [](const Retriever& r) { return ReadAnswer{"open", r.recall_open()}; },
        /*structured=*/false);
    return text_contents(uri, "text/plain", answer.text);
  }
  if (starts_with(uri, kEntityPrefix)) {
    std::string rest = uri.substr(std::string(kEntityPrefix).size());
    // Tested before decoding, so only a literal "/json" selects the JSON form: "abc/json" means
    // entity "abc" as JSON, while "abc%2Fjson" means the entity "abc/json" as text. The size must
    // exceed 5 so that an empty id before the suffix does not count; a bare "/json" then fails on
    // its slash.
    bool json = rest.size() > 5 && rest.compare(rest.size() - 5, 5, "/json") == 0;
    if (json) rest.resize(rest.size() - 5);
    // A "/" inside an id comes percent-encoded; a bare one names no entity.
    auto id = rest.find('/') == std::string::npos ? uri_decode(rest) : std::nullopt;
    if (!id || id->empty()) throw ResourceNotFound("Resource not found: " + uri);
    // Both forms share this one lookup and differ only in how the card is written out.
    Card card = entity_card(*id, session_key, uri);
    if (json) return text_contents(uri, "application/json", dump_compact(card.to_dict()));
    return text_contents(uri, "text/plain", card.to_text());
  }
  throw ResourceNotFound("Resource not found: " + uri);
}

// Answers with an empty list, not an error, when the reference is no entity template, the argument
// is not entity_id, or the session has no default space.
ojson complete(const ojson& params, const std::string& session_key) {
  ojson values = ojson::array();
  const ojson ref = params.value("ref", ojson::object());
  const ojson argument = params.value("argument", ojson::object());
  // The is_object checks come first because value() throws on a JSON value that is not an object.
  std::string uri = ref.is_object() ? ref.value("uri", std::string()) : "";
  bool entity_ref = ref.is_object() && ref.value("type", std::string()) == "ref/resource" &&
                    (uri == kEntityTemplate || uri == kEntityJsonTemplate);
  size_t total = 0;
  if (entity_ref && argument.is_object() && argument.value("name", std::string()) == "entity_id") {
    // The typed text is normalised because it is compared with entity ids directly. An empty
    // prefix matches each id, so the first ones are offered before anything is typed.
    std::string prefix = norm(argument.value("value", std::string()));
    std::string space_id = default_space(session_for(session_key));
    if (!space_id.empty()) {
      MemoryRepository repo = MemoryRepository::open(space_id);
      // Held in a named pointer so that the retriever stays alive for the whole loop over its ids.
      auto retriever = space_retriever(repo);
      for (const auto& id : retriever->all_entity_ids()) {
        if (id.rfind(prefix, 0) != 0) continue;
        // The count rises for each match but only the first 100 are stored: with 250 matches,
        // total ends at 250, values holds 100 and hasMore is true.
        if (total++ < kMaxCompletions) values.push_back(id);
      }
    }
  }
  return ojson{{"completion", ojson{{"values", values},
                                    {"total", total},
                                    {"hasMore", total > values.size()}}}};
}

// The names and arguments listed here have to agree with get_prompt, which reads them by the same
// strings and throws for the ones marked required when they are empty.
ojson list_prompts() {
  return ojson::array(
      {ojson{{"name", "start"},
             {"title", "Start with your memory"},
             {"description",
              "Begin a conversation grounded in your ZEPHOL memory: the assistant recalls "
              "what the memory holds about the topic before anything else."},
             {"arguments", ojson::array({ojson{{"name", "topic"},
                                               {"description",
                                                "what the conversation is about (empty: what "
                                                "is open right now)"},
                                               {"required", false}}})}},
       ojson{{"name", "remember_decision"},
             {"title", "Remember this decision"},
             {"description",
              "Record a decision in your ZEPHOL memory with what a decision wants: its "
              "project, its reason, the question it settles and what it replaces."},
             {"arguments",
              ojson::array({ojson{{"name", "decision"},
                                  {"description", "the decision, named so a stranger understands it"},
                                  {"required", true}},
                            ojson{{"name", "why"},
                                  {"description", "the reason for it"},
                                  {"required", true}},
                            ojson{{"name", "project"},
                                  {"description", "the project or goal it belongs to"},
                                  {"required", false}},
                            ojson{{"name", "closes"},
                                  {"description", "the open question it settles"},
                                  {"required", false}},
                            ojson{{"name", "supersedes"},
                                  {"description", "the earlier decision it replaces"},
                                  {"required", false}},
                            ojson{{"name", "alternatives"},
                                  {"description", "the options it was chosen over"},
                                  {"required", false}}})}}});
}

namespace {

// Absent, non-string and blank arguments all become "", so get_prompt needs a single empty() test
// to tell whether one was given.
std::string prompt_arg(const ojson& arguments, const char* key) {
  auto it = arguments.find(key);
  if (it == arguments.end() || !it->is_string()) return "";
  return trim(it->get<std::string>());
}

ojson user_message(const std::string& description, const std::string& text) {
  return ojson{{"description", description},
               {"messages", ojson::array({ojson{{"role", "user"},
                                                {"content", ojson{{"type", "text"},
                                                                  {"text", text}}}}})}};
}

}  // namespace

// Composes the text only; the assistant that receives it makes the tool calls. An unknown name or
// an empty required argument throws std::invalid_argument.
ojson get_prompt(const std::string& name, const ojson& arguments) {
  if (name == "start") {
    std::string topic = prompt_arg(arguments, "topic");
    // A topic is inserted as a JSON string, so quotes and line breaks in it are escaped and the
    // query's end stays clear within the sentence.
    std::string ask =
        topic.empty()
            ? "Before we start, call the ZEPHOL `recall` tool with an empty query to see what "
              "is open in my memory right now (open questions and active blockers)."
            : "Before we start, call the ZEPHOL `recall` tool with the query " +
                  dump_compact(ojson(topic)) +
                  " to ground yourself in what my memory already holds about it.";
    return user_message(
        "Recall first",
        ask + " Read the Cards it returns; call expand() on a [stub] only if you still lack "
              "that context. Then tell me in two or three sentences what you found, and build on "
              "it instead of asking me again.");
  }
  if (name == "remember_decision") {
    std::string decision = prompt_arg(arguments, "decision");
    std::string why = prompt_arg(arguments, "why");
    if (decision.empty()) throw std::invalid_argument("Missing required argument: decision");
    if (why.empty()) throw std::invalid_argument("Missing required argument: why");
    std::string project = prompt_arg(arguments, "project");
    std::string closes = prompt_arg(arguments, "closes");
    std::string supersedes = prompt_arg(arguments, "supersedes");
    std::string alternatives = prompt_arg(arguments, "alternatives");
    ojson fields{{"why", why}};
    if (!alternatives.empty()) fields["alternatives"] = alternatives;
    // The question settled and the decision replaced become typed parent links of the new
    // decision, each with its role; alternatives stay plain text among the fields.
    ojson parents = ojson::array();
    if (!closes.empty()) parents.push_back(ojson{{"role", "closes"}, {"target", closes}});
    if (!supersedes.empty())
      parents.push_back(ojson{{"role", "supersedes"}, {"target", supersedes}});
    ojson args{{"entity", decision}, {"type", "decision"}};
    if (!project.empty()) args["endeavor"] = project;
    args["fields"] = fields;
    if (!parents.empty()) args["parents"] = parents;
    // A placeholder the assistant has to fill in, as step 2 of the text tells it.
    args["body"] = "<one plain sentence of what was decided>";
    // Collects what should be resolved before the commit: the decision first, then the project,
    // question and earlier decision that were given. The reason and the alternatives are left out
    // because they are text, not entity names.
    std::vector<std::string> names = {decision};
    for (const auto* n : {&project, &closes, &supersedes})
      if (!n->empty()) names.push_back(*n);
    std::vector<std::string> quoted;
    for (const auto& n : names) quoted.push_back(dump_compact(ojson(n)));
    // The arguments are shown as indented JSON, with invalid UTF-8 replaced so that dump does not
    // throw. The extra advice on endeavor and standalone appears only when project, closes and
    // supersedes are all empty; one of them is enough to tie the decision to something.
    std::string text =
        "Remember this decision in my ZEPHOL memory.\n\n"
        "1. Call `resolve` for " + join(quoted, ", ") +
        " so the commit reuses the canonical names that already exist (use the [exact] name; "
        "consider a [similar] one).\n"
        "2. Call `commit` with these arguments (replace the body with one plain sentence):\n" +
        args.dump(2, ' ', false, ojson::error_handler_t::replace) + "\n" +
        (project.empty() && parents.empty()
             ? "   It names no project and no question it settles: ask me which project it "
               "belongs to (set endeavor), or pass standalone=true only if it truly belongs to "
               "none.\n"
             : "") +
        "3. Read the result. [committed] or [updated]: tell me what was recorded. "
        "[GATED:...]: do what it asks and call commit again.";
    return user_message("Commit a decision", text);
  }
  throw std::invalid_argument("Unknown prompt: " + name);
}

// Sets these six members and leaves the rest of the configuration as it was.
void add_resources_and_prompts(ServerConfig& config) {
  config.list_resources = list_resources;
  config.list_resource_templates = list_resource_templates;
  config.read_resource = read_resource;
  config.complete = complete;
  config.list_prompts = list_prompts;
  config.get_prompt = get_prompt;
}

}  // namespace zephol::mcp
